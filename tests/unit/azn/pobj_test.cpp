/*
 * Tests the binary codec for RvPobj records. Encoding and then decoding must give back equal
 * fields. Each kind of malformed input must return its own decode status and leave the caller's
 * output untouched, both through rvAsnDecodeObj and through the C wrapper azn_pobj_decode. errcode
 * must pack a reason and a status into one value that is zero only for success and from which both
 * parts can be read back.
 */
#include <oxadmin/azn.h>

#include "runtime/azn/pobj.h"
#include "runtime/names/wire.h"
#include "runtime/svc/statuses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const RvPobj kObject{"/Management/Groups", -5, "the groups container", true};

TEST(Pobj, EncodedObjectDecodesToTheSameFields) {
    // The cases cover a typical object, a default-constructed one, and a 1000-character name with
    // the largest int type and an empty description.
    for (const RvPobj& p : {kObject, RvPobj{}, RvPobj{std::string(1000, 'n'), 0x7FFFFFFF, "", false}}) {
        std::string bytes = rvAsnEncodeObj(p);
        RvPobj back;
        ASSERT_EQ(rvAsnDecodeObj(bytes.data(), bytes.size(), back), 0u);
        EXPECT_EQ(back, p);
    }
}

TEST(Pobj, BadBytesGiveAStatusAndLeaveTheOutputAlone) {
    const std::string good = rvAsnEncodeObj(kObject);
    std::string withNul = rvAsnEncodeObj({std::string("a\0b", 3), 1, "d", false});
    std::string attachable2 = good;
    // The last byte carries the attachable flag; the case below expects a value of 2 to be refused
    // as invalid.
    attachable2.back() = 2;
    std::string version2 = good;
    // The first byte is the format version.
    version2[0] = 2;
    std::string forgedLength = good;
    // Changing bytes 1 and 4 forges a name length longer than the data, which must be reported as
    // truncated.
    forgedLength[1] = '\xff';
    forgedLength[4] = '\x7f';

    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t status;
    };
    const std::vector<Case> cases = {
        {"empty", "", oxstatus::kDecodeTruncated},
        {"one byte short", good.substr(0, good.size() - 1), oxstatus::kDecodeTruncated},
        {"forged name length", forgedLength, oxstatus::kDecodeTruncated},
        {"trailing byte", good + "x", oxstatus::kDecodeInvalid},
        {"attachable flag 2", attachable2, oxstatus::kDecodeInvalid},
        {"NUL inside the name", withNul, oxstatus::kDecodeInvalid},
        {"unknown version", version2, oxstatus::kDecodeBadVersion},
        {"over the size limit", std::string(kMaxPobjBytes + 1, '\1'), oxstatus::kDecodeTooLarge},
    };
    for (const Case& c : cases) {
        // out is preset to "keep" so that any partial write by a failed decode would show.
        RvPobj out{"keep", 1, "keep", false};
        EXPECT_EQ(rvAsnDecodeObj(c.bytes.data(), c.bytes.size(), out), c.status) << c.name;
        EXPECT_EQ(out.name, "keep") << c.name;
        azn_pobj_t cout{};
        // The C wrapper maps each of these decode statuses to AZN_S_INVALID_POBJ and leaves the
        // name pointer null.
        EXPECT_EQ(azn_pobj_decode(c.bytes.data(), c.bytes.size(), &cout), AZN_S_INVALID_POBJ) << c.name;
        EXPECT_EQ(cout.name, nullptr) << c.name;
    }
    // Every strict prefix of a valid encoding, from zero bytes upward, must be reported as
    // truncated and never as invalid.
    for (std::size_t n = 0; n < good.size(); ++n) {
        RvPobj out;
        EXPECT_EQ(rvAsnDecodeObj(good.data(), n, out), oxstatus::kDecodeTruncated) << n << " bytes";
    }
}

TEST(Pobj, ErrcodeIsZeroOnlyForSuccessAndKeepsItsParts) {
    EXPECT_EQ(errcode(kErrReasonNone, 0), 0u);
    std::uint64_t notPobj = errcode(kErrReasonNotPobj, 0);
    std::uint64_t failed = errcode(kErrReasonDecode, oxstatus::kDecodeTruncated);
    EXPECT_NE(notPobj, 0u);
    // The reason and the status can each be read back out of the packed value.
    EXPECT_EQ(errcode_reason(notPobj), 60);
    EXPECT_EQ(errcode_reason(failed), 1);
    EXPECT_EQ(errcode_status(failed), oxstatus::kDecodeTruncated);
}

}  // namespace

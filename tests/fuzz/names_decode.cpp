// Command, reply and record decoding of arbitrary bytes. Whatever decodes must encode back to the
// very same bytes (the encoding is canonical) and decode again to an equal value. The readers
// that take messages straight from their bytes (oxmgrd's access batch command; the library's name
// list and access batch replies) must agree with the record decoder: what they read, it reads
// alike, and what they call invalid, it refuses (another shape is left to it to read or refuse).
// Names kept in the list reply's own bytes must be the names read.
#include "adminapi/protocol/list_reply.h"
#include "adminapi/frame/response.h"
#include "runtime/names/codec.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"
#include "runtime/svc/statuses.h"
#include "wire/access_batch.h"
#include "wire/catalog_names.h"

#include <oxadmin/oxadmin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

bool knownStatus(std::uint32_t s) {
    return s == oxstatus::kDecodeTruncated || s == oxstatus::kDecodeTooDeep || s == oxstatus::kDecodeTooLarge ||
           s == oxstatus::kDecodeBadVersion || s == oxstatus::kDecodeInvalid;
}

void check(bool condition) {
    if (!condition) std::abort();
}

// Decodes with T, and on success checks encode/decode against the input.
template <typename T, typename Same>
void roundTrip(const std::uint8_t* data, std::size_t size, Same same) {
    T first;
    std::uint32_t status = 0;
    if (!first.decode(data, size, status)) {
        check(knownStatus(status));
        return;
    }
    std::vector<std::uint8_t> again;
    check(first.encode(again, status) && status == 0);
    check(again == std::vector<std::uint8_t>(data, data + size));
    T second;
    check(second.decode(again, status));
    check(same(first, second));
}

struct Texts final : TextListSink {
    std::vector<std::string> texts;
    bool start(std::size_t) override {
        texts.clear();
        return true;
    }
    bool add(std::string_view text) override {
        texts.emplace_back(text);
        return true;
    }
};

bool sameMessages(const OXCmdResponse& a, const OXCmdResponse& b) {
    if (a.isOk() != b.isOk() || a.getMsgCount() != b.getMsgCount()) return false;
    for (std::size_t i = 0; i < a.getMsgCount(); ++i) {
        const OXMessage* x = a.getMsg(i);
        const OXMessage* y = b.getMsg(i);
        if (!x || !y || x->getStatus() != y->getStatus()) return false;
    }
    return true;
}

// The text of a request record's attribute as the server's record form reads it: the first
// value, or nothing.
std::string firstText(const RVObject& r, const char* name) {
    return r.length(name) > 0 ? r.getStringValue(name).str() : std::string();
}

void commandAgrees(const std::uint8_t* data, std::size_t size) {
    oxaccess::ForUser user;
    std::vector<oxaccess::Request> requests;
    std::deque<AznAttrList> contexts;
    if (!oxaccess::decodeRequest(data, size, user, requests, contexts)) return;
    NamesCmd record;
    std::uint32_t status = 0;
    check(record.decode(data, size, status) &&
          record.getCode() == (user ? oxcmd::kObjectAccessAs : oxcmd::kObjectAccess));
    if (user)
        check(record.payload().length(oxattr::kUserId) == 1 && *user == firstText(record.payload(), oxattr::kUserId));
    check(requests.size() == record.payload().length(oxattr::kAccessObject));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        RVObject one;
        check(record.payload().objectValue(oxattr::kAccessObject, one, i));
        check(requests[i].object == firstText(one, oxattr::kObjResource));
        check(requests[i].permission == firstText(one, oxattr::kObjAccessPerm));
        AznAttrList context;
        const bool hasContext = one.attrListValue(oxattr::kObjAppContext, context);
        check(hasContext == (requests[i].context != nullptr));
        if (hasContext) check(context == *requests[i].context);
    }
}

// The names of a list reply kept where they lie in it (as the library hands them to a UTF-8
// caller) are the names the reader offered, each up to its first NUL, and free cleanly.
void keptAgree(const std::uint8_t* data, std::size_t size, const std::vector<std::string>& offered) {
    std::vector<std::uint8_t> answer(data, data + size);
    OxTextArray texts("UTF8");
    OXCmdResponse rsp;
    std::uint32_t status = 0;
    const names_codec::ReplyShape shape = oxlist::decodeReplyKeeping(answer, "userid", rsp, texts, status);
    unsigned int count = 0;
    char** array = nullptr;
    const int taken = texts.take(&count, &array);
    if (shape != names_codec::ReplyShape::Read) return check(taken == 0 || count == 0);
    check(taken == 1 && count == offered.size());
    for (unsigned i = count; i-- > 0;) {
        check(std::strcmp(array[i], offered[i].c_str()) == 0);
        oxadmin_free(array[i]);
    }
    oxadmin_free(array);
}

void streamingAgrees(const std::uint8_t* data, std::size_t size) {
    commandAgrees(data, size);
    NamesResponse record;
    std::uint32_t status = 0;
    const bool decodes = record.decode(data, size, status);

    OXCmdResponse rsp;
    Texts texts;
    switch (oxlist::decodeReply(data, size, "userid", rsp, texts, status)) {
        case names_codec::ReplyShape::Read: {
            check(decodes && sameMessages(rsp, record));
            const std::size_t n = record.payload().length("userid");
            check(texts.texts.size() == (record.isOk() ? n : 0));
            for (std::size_t i = 0; i < texts.texts.size(); ++i)
                check(texts.texts[i] == record.payload().getStringValue("userid", i).str());
            break;
        }
        case names_codec::ReplyShape::Other: break;
        case names_codec::ReplyShape::Invalid: check(!decodes && status != 0); break;
    }
    keptAgree(data, size, texts.texts);

    std::vector<oxaccess::Result> results;
    switch (oxaccess::decodeReply(data, size, rsp, results, status)) {
        case names_codec::ReplyShape::Read: {
            check(decodes && record.isOk() && sameMessages(rsp, record));
            check(results.size() == record.payload().length(oxattr::kAccessObject));
            for (std::size_t i = 0; i < results.size(); ++i) {
                RVObject one;
                check(record.payload().objectValue(oxattr::kAccessObject, one, i));
                check(results[i].status == one.integerValue(oxattr::kObjStatus));
                check(results[i].outcome == one.integerValue(oxattr::kObjAuthzOutcome));
                AznAttrList info;
                check(one.attrListValue(oxattr::kObjPermInfo, info) && info == *results[i].permInfo);
            }
            break;
        }
        case names_codec::ReplyShape::Other: break;
        case names_codec::ReplyShape::Invalid: check(!decodes && status != 0); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    roundTrip<NamesCmd>(data, size, [](const NamesCmd& a, const NamesCmd& b) {
        return a.getCode() == b.getCode() && a.payload().equals(b.payload());
    });
    roundTrip<NamesResponse>(data, size, [](const NamesResponse& a, const NamesResponse& b) { return a.equals(b); });
    streamingAgrees(data, size);

    RVObject record;
    std::uint32_t status = names_codec::decodeObject(data, size, record);
    if (status == 0) {
        std::vector<std::uint8_t> again;
        check(names_codec::encodeObject(record, again) == 0);
        check(again == std::vector<std::uint8_t>(data, data + size));
    } else {
        check(knownStatus(status));
    }
    return 0;
}

// Protected object policies through the dispatcher: the defaults, a whole-record write of every
// setting, the IP table kept once and reported in both forms, and the values a write refuses.
#include "authz_fixture.h"

#include "runtime/net/address.h"

#include <functional>
#include <tuple>

using namespace oxmgrd;
using namespace oxstatus;

namespace {

// kScope names the policy in show requests and is the scope the tests read and write its
// attributes under; it differs in case from the created "office", yet show finds it and a create
// of "OFFICE" is refused, while the stored id keeps its original spelling.
constexpr const char* kScope = "Office";

class PopCommands : public oxmgrd_test::AuthzFixture {
protected:
    void SetUp() override {
        AuthzFixture::SetUp();
        ASSERT_EQ(run(oxcmd::kPopCreate, {{oxattr::kPopId, "office"}}), 0u);
    }

    RVObject record() { return readRecord(oxcmd::kPopShow, oxattr::kPopId, kScope); }

    // Replaces the text table, entry 0 first, as the client edits it.
    static void setTable(RVObject& r, const std::vector<std::tuple<std::string, std::string, std::uint32_t>>& rows) {
        // All three column lists are emptied and the count set to the new row total, since a count
        // that disagrees with the table is refused.
        for (const char* name : {"popnwaddr2", "popnmaddr2", "popauthlevel2"}) clear(r, name, kScope);
        for (const auto& [network, mask, level] : rows) {
            r.addStringValue("popnwaddr2", network.c_str(), kScope);
            r.addStringValue("popnmaddr2", mask.c_str(), kScope);
            r.addIntegerValue("popauthlevel2", level, kScope);
        }
        setInteger(r, "popauthcount2", static_cast<std::uint32_t>(rows.size()), kScope);
    }

    // Turns dotted text into the integer form held in the IPv4-only columns popnwaddr and
    // popnmaddr.
    static std::uint32_t ipv4(const char* text) { return OXAddress(text).ipv4Value(); }
};

TEST_F(PopCommands, ANewPolicyHasTheDocumentedDefaults) {
    ASSERT_EQ(run(oxcmd::kPopShow, {{oxattr::kPopId, kScope}}), 0u);
    EXPECT_EQ(texts(oxattr::kPopId, kScope), std::vector<std::string>{"office"});
    EXPECT_EQ(texts("popdesc", kScope), std::vector<std::string>{""});
    EXPECT_FALSE(reply.payload().booleanValue("popwmode", 0, kScope));
    // Exactly one popwmode value shows the false above is stored, not absent; a record without it
    // is refused.
    EXPECT_EQ(reply.payload().length("popwmode", kScope), 1u);
    for (const char* zero : {"popauditlevel", "popqop", "popdayaccess", "popstartaccess", "popendaccess", "poptref"})
        EXPECT_EQ(integers(zero, kScope), std::vector<std::uint32_t>{0}) << zero;
    EXPECT_EQ(integers("popauthcount2", kScope), std::vector<std::uint32_t>{1});
    EXPECT_EQ(texts("popnwaddr2", kScope), std::vector<std::string>{"0.0.0.0"});
    EXPECT_EQ(texts("popnmaddr2", kScope), std::vector<std::string>{"0.0.0.0"});
    EXPECT_EQ(integers("popauthlevel2", kScope), std::vector<std::uint32_t>{0});
    // Both counts are 1: the default table's single entry 0 is IPv4, so it appears in the integer
    // table too.
    EXPECT_EQ(integers("popauthcount", kScope), std::vector<std::uint32_t>{1});
    EXPECT_EQ(integers("popnwaddr", kScope), std::vector<std::uint32_t>{0});
    EXPECT_EQ(integers(oxattr::kRevision, kScope), std::vector<std::uint32_t>{1});
    EXPECT_EQ(run(oxcmd::kPopCreate, {{oxattr::kPopId, "OFFICE"}}), kPopExists);
    ASSERT_EQ(run(oxcmd::kPopList), 0u);
    EXPECT_EQ(texts(oxattr::kPopId), std::vector<std::string>{"office"});
}

// Networks are stored masked; the IPv4-only table is derived from the text table whatever the
// record sent for it.
TEST_F(PopCommands, EverySettingRoundTripsAndTheIpTablesAgree) {
    RVObject r = record();
    setText(r, "popdesc", "Office hours", kScope);
    clear(r, "popwmode", kScope);
    r.addBooleanValue("popwmode", true, kScope);
    setInteger(r, "popauditlevel", 15, kScope);
    setInteger(r, "popqop", 2, kScope);
    setInteger(r, "popdayaccess", 62, kScope);
    // Times are in seconds: 36000 is minute 600 and 86340 is minute 1439, the last of the day; day
    // mask 62 sets bits 1 through 5.
    setInteger(r, "popstartaccess", 36000, kScope);
    setInteger(r, "popendaccess", 86340, kScope);
    setInteger(r, "poptref", 1, kScope);
    setTable(r, {{"0.0.0.0", "0.0.0.0", 5},
                 {"10.1.2.3", "255.255.0.0", 2},
                 {"2001:db8::17", "ffff:ffff::", 3},
                 {"192.168.7.0", "255.255.255.0", 1000}});
    setInteger(r, "popauthcount", 7, kScope);  // not the record's to set
    ASSERT_EQ(run(oxcmd::kPopModify, r), 0u) << detail();

    ASSERT_EQ(run(oxcmd::kPopShow, {{oxattr::kPopId, kScope}}), 0u);
    EXPECT_EQ(texts("popdesc", kScope), std::vector<std::string>{"Office hours"});
    EXPECT_TRUE(reply.payload().booleanValue("popwmode", 0, kScope));
    EXPECT_EQ(integers("popauditlevel", kScope), std::vector<std::uint32_t>{15});
    EXPECT_EQ(integers("popqop", kScope), std::vector<std::uint32_t>{2});
    EXPECT_EQ(integers("popdayaccess", kScope), std::vector<std::uint32_t>{62});
    EXPECT_EQ(integers("popstartaccess", kScope), std::vector<std::uint32_t>{36000});
    EXPECT_EQ(integers("popendaccess", kScope), std::vector<std::uint32_t>{86340});
    EXPECT_EQ(integers("poptref", kScope), std::vector<std::uint32_t>{1});
    EXPECT_EQ(integers("popauthcount2", kScope), std::vector<std::uint32_t>{4});
    EXPECT_EQ(texts("popnwaddr2", kScope),
              (std::vector<std::string>{"0.0.0.0", "10.1.0.0", "2001:db8::", "192.168.7.0"}));
    EXPECT_EQ(texts("popnmaddr2", kScope),
              (std::vector<std::string>{"0.0.0.0", "255.255.0.0", "ffff:ffff::", "255.255.255.0"}));
    EXPECT_EQ(integers("popauthlevel2", kScope), (std::vector<std::uint32_t>{5, 2, 3, 1000}));
    // The IPv6 row is left out of the integer table, so it holds 3 rows regardless of the 7
    // written, with levels 5, 2 and 1000.
    EXPECT_EQ(integers("popauthcount", kScope), std::vector<std::uint32_t>{3});
    EXPECT_EQ(integers("popnwaddr", kScope), (std::vector<std::uint32_t>{0, ipv4("10.1.0.0"), ipv4("192.168.7.0")}));
    EXPECT_EQ(integers("popnmaddr", kScope),
              (std::vector<std::uint32_t>{0, ipv4("255.255.0.0"), ipv4("255.255.255.0")}));
    EXPECT_EQ(integers("popauthlevel", kScope), (std::vector<std::uint32_t>{5, 2, 1000}));
    // The successful write raised the revision from 1 to 2, so r, still carrying 1, is refused as
    // changed.
    EXPECT_EQ(integers(oxattr::kRevision, kScope), std::vector<std::uint32_t>{2});

    // The record read before that write is stale.
    EXPECT_EQ(run(oxcmd::kPopModify, r), kRecordChanged);
}

// Each case edits a fresh copy of the record, so only its own change can cause the refusal.
TEST_F(PopCommands, RefusesValuesItCannotStore) {
    using Edit = std::function<void(RVObject&)>;
    // integer and table build the edit a case applies; the inner lambdas capture by value because
    // they are stored in cases and outlive their arguments.
    auto integer = [](const char* name, std::uint32_t v) { return [=](RVObject& r) { setInteger(r, name, v, kScope); }; };
    auto table = [](std::vector<std::tuple<std::string, std::string, std::uint32_t>> rows) {
        return [=](RVObject& r) { setTable(r, rows); };
    };
    // Limits the cases pin: audit level up to 15, qop up to 2, days below 128, times below 86400
    // and in whole minutes, reference 0 or 1, levels up to 1000, and masks of leading ones that
    // are not all zero outside entry 0.
    struct Case {
        const char* what;
        Edit edit;
        // When set, a piece of text the refusal's detail must contain.
        const char* says;
    } cases[] = {
        {"audit level 16", integer("popauditlevel", 16), "popauditlevel is above 15"},
        {"qop 3", integer("popqop", 3), nullptr},
        {"days 128", integer("popdayaccess", 128), nullptr},
        {"end after 23:59", integer("popendaccess", 86400), nullptr},
        {"start not on a minute", integer("popstartaccess", 30), "whole minutes"},
        {"time reference 2", integer("poptref", 2), nullptr},
        {"window ends before it starts",
         [](RVObject& r) {
             // Setting a day turns on the window check, and a start of 600 after the default end
             // of 0 is then refused.
             setInteger(r, "popdayaccess", 1, kScope);
             setInteger(r, "popstartaccess", 600, kScope);
         },
         "ends before it starts"},
        {"warn mode missing", [](RVObject& r) { clear(r, "popwmode", kScope); }, "popwmode is missing"},
        {"warn mode as an integer", integer("popwmode", 1), nullptr},
        {"count and table disagree", integer("popauthcount2", 2), nullptr},
        {"no entry 0", table({}), nullptr},
        {"level above forbidden", table({{"0.0.0.0", "0.0.0.0", 1001}}), "IP entry 0"},
        {"entry 0 names a network", table({{"10.0.0.0", "255.0.0.0", 1}}), "any other network"},
        {"not an address", table({{"", "", 0}, {"10.1.2", "255.255.0.0", 1}}), "IP entry 1"},
        {"families differ", table({{"", "", 0}, {"10.0.0.0", "ffff::", 1}}), "different families"},
        {"mask with a gap", table({{"", "", 0}, {"10.0.0.0", "255.0.255.0", 1}}), "leading one bits"},
        {"zero mask", table({{"", "", 0}, {"10.0.0.0", "0.0.0.0", 1}}), nullptr},
        {"one network twice", table({{"", "", 0}, {"10.1.2.3", "255.255.0.0", 1}, {"10.1.9.9", "255.255.0.0", 2}}),
         "IP entry 2: the network is listed twice"},
    };
    for (const Case& c : cases) {
        RVObject r = record();
        c.edit(r);
        EXPECT_EQ(run(oxcmd::kPopModify, r), kPopValueInvalid) << c.what;
        if (c.says) {
            EXPECT_NE(detail().find(c.says), std::string::npos) << c.what << ": " << detail();
        }
    }
    // Without days the window is not checked, and entry 0 may be written empty.
    RVObject r = record();
    setInteger(r, "popstartaccess", 600, kScope);
    setTable(r, {{"", "", 7}});
    EXPECT_EQ(run(oxcmd::kPopModify, r), 0u) << detail();
    ASSERT_EQ(run(oxcmd::kPopShow, {{oxattr::kPopId, kScope}}), 0u);
    // Revision 2 after one successful write shows that none of the refused writes changed the
    // record.
    EXPECT_EQ(integers(oxattr::kRevision, kScope), std::vector<std::uint32_t>{2});
    EXPECT_EQ(integers("popauthlevel2", kScope), std::vector<std::uint32_t>{7});
}

}  // namespace

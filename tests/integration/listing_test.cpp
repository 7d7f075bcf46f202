// Directory listings are never cut silently: the server's list-limit caps them, a cut listing
// still succeeds with a warning that says where it was cut, a continuation pages through the
// rest, and the tool says so (and pages with -all).
#include "api_support.h"
#include "live_server.h"

#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace oxmgrd_it;

namespace {

// The code a response carries when a listing was cut; the tests compare whole code lists against
// exactly this value, so any other code beside it fails them.
constexpr unsigned kListCut = 0x15E40064u;

// One call's outcome copied into owned values, so list() can free every oxadmin buffer before the
// assertions run.
struct Page {
    oxadmin_boolean ok = OXADMIN_FALSE;
    std::vector<std::string> names;
    // Every code of the response in order; empty means the page was not cut, which is what ends
    // the continuation loop below.
    std::vector<unsigned> codes;
    std::string message;
};

class Listing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new LiveServer;
        ASSERT_TRUE(server_->ok()) << server_->error();
        // Users page1..page12 exist before the limit is set; 12 names with a cap of 5 give pages
        // of 5, 5 and 2.
        ASSERT_EQ(server_->addUsersWithoutPasswords("page", 12), 0);
        // restart() returns false while the process still runs, so the server is stopped before
        // its configuration is changed and started again.
        ASSERT_EQ(server_->stop(), 0);
        // std::ios::app keeps the settings init wrote and adds the limit after them.
        std::ofstream(server_->dataDir() + "/oxmgrd.conf", std::ios::app) << "list-limit = 5\n";
        ASSERT_TRUE(server_->restart()) << server_->error();
        // start() always asks for port 0, so the restart can bring a new port; the client
        // configuration is therefore written only after the restart.
        rvConf_ = server_->liveClientConf();
        unsigned status = 0;
        admin_ = openContext(rvConf_, server_->adminUser(), server_->adminPassword(), nullptr, status);
        ASSERT_NE(admin_, nullptr) << status;
    }
    static void TearDownTestSuite() {
        closeContext(admin_);
        delete server_;
    }

    using ListFn = oxadmin_boolean (*)(oxadmin_context, const char*, unsigned int, unsigned int*, char***,
                                       oxadmin_response*);
    // Calls one of the list functions with the shared admin context and turns the result into a
    // Page; a maxreturn of 0 is passed through, and the cases below show it then returns up to the
    // server's limit of 5.
    static Page list(const std::string& pattern, unsigned maxreturn = 0, ListFn fn = oxadmin_user_list) {
        Page p;
        unsigned count = 0;
        char** items = nullptr;
        oxadmin_response rsp = nullptr;
        p.ok = fn(admin_, pattern.c_str(), maxreturn, &count, &items, &rsp);
        p.names = take(count, items);
        for (unsigned i = 0; i < oxadmin_response_getcount(rsp); ++i)
            p.codes.push_back(oxadmin_response_getcode(rsp, static_cast<int>(i)));
        // Only the first message is kept, since the cut warning's text is checked from it; a null
        // text becomes an empty string so that find() below stays well defined.
        char* text = oxadmin_response_getmessage(rsp, 0);
        p.message = text ? text : "";
        oxadmin_free(text);
        oxadmin_free(rsp);
        return p;
    }

    static LiveServer* server_;
    static std::string rvConf_;
    static oxadmin_context admin_;
};
LiveServer* Listing::server_ = nullptr;
std::string Listing::rvConf_;
oxadmin_context Listing::admin_ = nullptr;

TEST_F(Listing, ACutListSucceedsWithAWarningAndContinues) {
    // Names in order: page1, page10, page11, page12, page2, ... page9.
    Page first = list("page*");
    EXPECT_EQ(first.ok, OXADMIN_TRUE);
    // Names come back in string order, so page10..page12 sort before page2 and the first cut falls
    // right after "page2".
    EXPECT_EQ(first.names, (std::vector<std::string>{"page1", "page10", "page11", "page12", "page2"}));
    EXPECT_EQ(first.codes, std::vector<unsigned>{kListCut});
    EXPECT_NE(first.message.find("cut at 5 names; the next page starts after \"page2\""), std::string::npos)
        << first.message;

    // The continuation: the pattern, the mark and the last name; until a page is not cut.
    std::vector<std::string> all = first.names;
    Page page = first;
    int pages = 1;
    // With 12 names and a cap of 5, page one (5 names) and page two (5) carry the cut code and
    // page three (page8, page9) carries none, so pages ends at 3.
    while (!page.codes.empty()) {
        // The pattern, the 0x1F character and the last name returned; after "page2" the next page
        // is page3..page7.
        page = list(std::string("page*\x1F") + page.names.back());
        ASSERT_EQ(page.ok, OXADMIN_TRUE);
        all.insert(all.end(), page.names.begin(), page.names.end());
        // A server that kept cutting would loop for ever; more than four pages fails the test
        // instead.
        ASSERT_LT(++pages, 5);
    }
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(all.size(), 12u);
    // Twelve distinct names in a set show that no name was repeated across pages.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 12u);
    EXPECT_EQ(all.back(), "page9");

    // The request's own maximum cuts too, but never above the server's limit.
    struct Case {
        const char* pattern;
        unsigned maxreturn;
        std::size_t returned;
        bool cut;
    } cases[] = {{"page*", 3, 3, true}, {"page*", 100, 5, true}, {"page1*", 0, 4, false}, {"page1*", 4, 4, false},
                 {"nobody*", 0, 0, false}};
    for (const Case& c : cases) {
        Page p = list(c.pattern, c.maxreturn);
        EXPECT_EQ(p.ok, OXADMIN_TRUE) << c.pattern << " " << c.maxreturn;
        EXPECT_EQ(p.names.size(), c.returned) << c.pattern << " " << c.maxreturn;
        EXPECT_EQ(p.codes.empty(), !c.cut) << c.pattern << " " << c.maxreturn;
    }

    // DNs and groups are listed the same way.
    EXPECT_EQ(list("cn=page*", 0, oxadmin_user_listbydn).codes, std::vector<unsigned>{kListCut});
    oxadmin_response rsp = nullptr;
    // Six groups against a cap of 5: the first page holds team0..team4, and the continuation after
    // "team4" gives only team5.
    for (int i = 0; i < 6; ++i) {
        const std::string id = "team" + std::to_string(i), dn = "cn=" + id + ",o=Default";
        ASSERT_EQ(codeOf(oxadmin_group_create2(admin_, id.c_str(), dn.c_str(), id.c_str(), nullptr, &rsp), rsp), 0u);
    }
    Page groups = list("team*", 0, oxadmin_group_list);
    EXPECT_EQ(groups.names.size(), 5u);
    EXPECT_EQ(groups.codes, std::vector<unsigned>{kListCut});
    EXPECT_EQ(list("team*\x1Fteam4", 0, oxadmin_group_list).names, std::vector<std::string>{"team5"});

    // The log tells the warning apart from a failure.
    EXPECT_NE(server_->logWith("code=13412 status=0x00000000 warning=0x15E40064")
                  .find("code=13412 status=0x00000000 warning=0x15E40064"),
              std::string::npos);
}

TEST_F(Listing, TheToolSaysTheListWasCutAndPagesWithAll) {
    const std::string pwFile = server_->dataDir() + "/../listing.pw";
    // The tool reads the administrator password from this file instead of from an argument.
    std::ofstream(pwFile) << server_->adminPassword() << "\n";
    // Each run puts the connection and login options before the command.
    auto tool = [&](std::vector<std::string> command) {
        std::vector<std::string> args{"-c", rvConf_, "-a", server_->adminUser(), "--password-file", pwFile};
        args.insert(args.end(), command.begin(), command.end());
        return runProgram(OXADMIN_CLI_BINARY, args);
    };
    ToolRun cut = tool({"user", "list", "-pattern", "page*"});
    EXPECT_EQ(cut.exitStatus, 0) << cut.output;
    // page2 present and page3 absent: the tool printed just the first page of five names.
    EXPECT_NE(cut.output.find("page2\n"), std::string::npos) << cut.output;
    EXPECT_EQ(cut.output.find("page3\n"), std::string::npos) << cut.output;
    EXPECT_NE(cut.output.find("oxadmin: 5 shown, the list was cut (-all lists every one)"), std::string::npos)
        << cut.output;
    ToolRun json = tool({"--json", "user", "list", "-pattern", "page*"});
    EXPECT_NE(json.output.find("\"truncated\":true"), std::string::npos) << json.output;

    // Even with -max 4 beside -all, all twelve names must appear and no cut notice may be printed.
    ToolRun all = tool({"user", "list", "-pattern", "page*", "-all", "-max", "4"});
    EXPECT_EQ(all.exitStatus, 0) << all.output;
    for (int i = 1; i <= 12; ++i)
        EXPECT_NE(all.output.find("page" + std::to_string(i) + "\n"), std::string::npos) << i << "\n" << all.output;
    EXPECT_EQ(all.output.find("was cut"), std::string::npos) << all.output;
    json = tool({"--json", "user", "list", "-pattern", "page*", "-all"});
    EXPECT_NE(json.output.find("\"truncated\":false"), std::string::npos) << json.output;
    EXPECT_NE(json.output.find("\"page9\""), std::string::npos) << json.output;
}

}  // namespace

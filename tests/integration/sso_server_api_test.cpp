// Single sign-on resources and credentials, and servers and their tasks, through the C API
// against a live oxmgrd: the main paths and refusals of each family, that a back-end password is
// in clear nowhere on the server's side (store, write-ahead log, log, level-9 traces of server and
// library), and the tasks the management server answers itself.
#include "api_support.h"
#include "live_server.h"
#include "runtime/svc/trace.h"

#include <oxadmin/azn.h>
#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace oxmgrd_it;

namespace {

// Status values compared with what oxadmin_response_getcode returns; they are used only through
// these names.
constexpr unsigned kInvalidArgument = 0x1005B38Au;
constexpr unsigned kUserUnknown = 0x14C012F7u;
constexpr unsigned kPluginFailed = 0x14C011CEu;
constexpr unsigned kNotAuthorized = 0x15E40002u;
constexpr unsigned kResourceUnknown = 0x15E40050u;
constexpr unsigned kResourceExists = 0x15E40051u;
constexpr unsigned kGroupUnknown = 0x15E40052u;
constexpr unsigned kGroupExists = 0x15E40053u;
constexpr unsigned kCredentialUnknown = 0x15E40054u;
constexpr unsigned kCredentialExists = 0x15E40055u;
constexpr unsigned kNotSsoUser = 0x15E40056u;
constexpr unsigned kAlreadyMember = 0x15E40058u;
constexpr unsigned kNotMember = 0x15E40059u;
constexpr unsigned kServerUnknown = 0x15E4005Au;
constexpr unsigned kTaskUnknown = 0x15E4005Cu;
constexpr unsigned kTaskInvalid = 0x15E4005Du;

// Every status of a call's response (empty when ok); the response is released.
std::vector<unsigned> codesOf(oxadmin_boolean ok, oxadmin_response& rsp) {
    // Statuses are collected only when ok is false, so a successful call yields an empty vector
    // whatever the response holds.
    std::vector<unsigned> out;
    for (unsigned i = 0; !ok && i < oxadmin_response_getcount(rsp); ++i)
        out.push_back(oxadmin_response_getcode(rsp, static_cast<int>(i)));
    // Frees the response and nulls the caller's handle, so the same variable can be passed
    // straight to the next call.
    oxadmin_free(rsp);
    rsp = nullptr;
    return out;
}

class SsoServerApi : public ::testing::Test {
protected:
    // One live server is shared by every test of the suite; it is created with new here and
    // deleted in TearDownTestSuite. An ASSERT failure here returns from this function early,
    // leaving the later setup steps undone.
    static void SetUpTestSuite() {
        server_ = new LiveServer;
        ASSERT_TRUE(server_->ok()) << server_->error();
        rvConf_ = server_->liveClientConf();
        admin_ = login(server_->adminUser(), server_->adminPassword());
        ASSERT_NE(admin_, nullptr);
        oxadmin_response rsp = nullptr;
        // Both users get the password "Strong-pass-1"; the later tests log in with it.
        for (const char* user : {"sue", "ned"}) {
            // For example, "sue" gives "cn=sue,o=Default".
            const std::string dn = std::string("cn=") + user + ",o=Default";
            // sue may hold single sign-on credentials, ned may not.
            ASSERT_EQ(codeOf(oxadmin_user_create2(admin_, user, dn.c_str(), user, "Tester", "Strong-pass-1", nullptr,
                                                  *user == 's' ? OXADMIN_TRUE : OXADMIN_FALSE, OXADMIN_FALSE, &rsp),
                             rsp),
                      0u);
        }
    }
    static void TearDownTestSuite() {
        logout(admin_);
        delete server_;
    }

    // Uses EXPECT, so a failed login does not stop the test here; the context may be null, and
    // callers check it with ASSERT_NE.
    static oxadmin_context login(const std::string& user, const std::string& password) {
        unsigned status = 0;
        oxadmin_context ctx = openContext(rvConf_, user, password, nullptr, status);
        EXPECT_EQ(status, 0u) << user;
        return ctx;
    }
    static void logout(oxadmin_context ctx) { closeContext(ctx); }

    // The name the server registered under, from its start line in the log.
    static std::string serverName() {
        // For a log line such as "... server=oxmgrd-a port=1", at + 8 skips the 8 characters of "
        // server=" and the name runs up to the next space. If no space follows, find gives npos,
        // the length becomes huge, and substr takes the rest of the text.
        const std::string log = server_->logWith(" server=");
        const std::size_t at = log.find(" server=");
        return at == std::string::npos ? "" : log.substr(at + 8, log.find(' ', at + 8) - at - 8);
    }

    // Runs a task: the response's statuses (empty when ok); lines receives the results.
    static std::vector<unsigned> task(const std::string& server, const std::string& text,
                                      std::vector<std::string>* lines = nullptr, azn_attrlist_h_t* out = nullptr) {
        // The results are always handed to take, even when the caller passes no lines; out, when
        // given, receives the task's output attribute list.
        unsigned count = 0;
        char** results = nullptr;
        oxadmin_response rsp = nullptr;
        const oxadmin_boolean ok =
            oxadmin_server_performtask(admin_, server.c_str(), text.c_str(), nullptr, out, &count, &results, &rsp);
        // When lines is null the converted results are simply dropped.
        std::vector<std::string> got = take(count, results);
        if (lines) *lines = std::move(got);
        return codesOf(ok, rsp);
    }

    // True when any line contains part anywhere in it, not only when a line equals part.
    static bool contains(const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    // These are static, so state made by one test, such as resources, credentials and trace
    // levels, is still there in the tests that follow.
    static LiveServer* server_;
    static std::string rvConf_;
    static oxadmin_context admin_;
};
LiveServer* SsoServerApi::server_ = nullptr;
std::string SsoServerApi::rvConf_;
oxadmin_context SsoServerApi::admin_ = nullptr;

TEST_F(SsoServerApi, WebResourcesAndResourceGroups) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_ssoweb_create(admin_, "payroll", "Payroll application", &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_ssoweb_create(admin_, "wiki", "", &rsp), rsp), 0u);
    // Resource ids are compared without regard to case: "PAYROLL" clashes with "payroll". A null
    // description is refused, while an empty one is accepted.
    EXPECT_EQ(codeOf(oxadmin_ssoweb_create(admin_, "PAYROLL", "again", &rsp), rsp), kResourceExists);
    EXPECT_EQ(codeOf(oxadmin_ssoweb_create(admin_, "payroll", nullptr, &rsp), rsp), kInvalidArgument);

    oxadmin_ssoweb web = nullptr;
    // Looking a resource up as "Payroll" finds it, and the id comes back in the form it was
    // created with.
    ASSERT_EQ(codeOf(oxadmin_ssoweb_get(admin_, "Payroll", &web, &rsp), rsp), 0u);
    EXPECT_STREQ(oxadmin_ssoweb_getid(web), "payroll");
    EXPECT_STREQ(oxadmin_ssoweb_getdescription(web), "Payroll application");
    oxadmin_free(web);
    // Nulled so the failing lookup below can be shown to leave it null.
    web = nullptr;
    EXPECT_EQ(codeOf(oxadmin_ssoweb_get(admin_, "nowhere", &web, &rsp), rsp), kResourceUnknown);
    EXPECT_EQ(web, nullptr);

    ASSERT_EQ(codeOf(oxadmin_ssogroup_create(admin_, "finance", "Finance tools", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_ssogroup_create(admin_, "finance", "", &rsp), rsp), kGroupExists);
    EXPECT_EQ(codeOf(oxadmin_ssogroup_addres(admin_, "finance", "wiki", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_ssogroup_addres(admin_, "finance", "payroll", &rsp), rsp), 0u);
    // Adding the same resource twice is refused, and nothing is duplicated.
    EXPECT_EQ(codeOf(oxadmin_ssogroup_addres(admin_, "finance", "payroll", &rsp), rsp), kAlreadyMember);
    EXPECT_EQ(codeOf(oxadmin_ssogroup_addres(admin_, "finance", "nowhere", &rsp), rsp), kResourceUnknown);
    EXPECT_EQ(codeOf(oxadmin_ssogroup_addres(admin_, "nogroup", "wiki", &rsp), rsp), kGroupUnknown);
    // A group is not a web resource: it cannot be a member.
    EXPECT_EQ(codeOf(oxadmin_ssogroup_addres(admin_, "finance", "finance", &rsp), rsp), kResourceUnknown);

    oxadmin_ssogroup group = nullptr;
    ASSERT_EQ(codeOf(oxadmin_ssogroup_get(admin_, "finance", &group, &rsp), rsp), 0u);
    EXPECT_STREQ(oxadmin_ssogroup_getid(group), "finance");
    EXPECT_STREQ(oxadmin_ssogroup_getdescription(group), "Finance tools");
    unsigned count = 0;
    char** members = nullptr;
    ASSERT_EQ(oxadmin_ssogroup_getresources(group, &count, &members), OXADMIN_TRUE);
    // The members come back in name order, not in the order they were added, since wiki was added
    // first.
    EXPECT_EQ(take(count, members), (std::vector<std::string>{"payroll", "wiki"}));
    oxadmin_free(group);

    EXPECT_EQ(codeOf(oxadmin_ssogroup_removeres(admin_, "finance", "wiki", &rsp), rsp), 0u);
    // Removing a resource that is no longer a member gives kNotMember.
    EXPECT_EQ(codeOf(oxadmin_ssogroup_removeres(admin_, "finance", "wiki", &rsp), rsp), kNotMember);
    // Deleting a member resource takes it out of its groups.
    ASSERT_EQ(codeOf(oxadmin_ssoweb_delete(admin_, "payroll", &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_ssogroup_get(admin_, "finance", &group, &rsp), rsp), 0u);
    ASSERT_EQ(oxadmin_ssogroup_getresources(group, &count, &members), OXADMIN_TRUE);
    // Wiki was removed by hand and payroll by its deletion, so the group is empty.
    EXPECT_EQ(count, 0u);
    // The array is freed directly, since with no members there is nothing to take.
    oxadmin_free(members);
    oxadmin_free(group);

    ASSERT_EQ(codeOf(oxadmin_ssoweb_list(admin_, &count, &members, &rsp), rsp), 0u);
    EXPECT_EQ(take(count, members), std::vector<std::string>{"wiki"});
    ASSERT_EQ(codeOf(oxadmin_ssogroup_list(admin_, &count, &members, &rsp), rsp), 0u);
    EXPECT_EQ(take(count, members), std::vector<std::string>{"finance"});
    ASSERT_EQ(codeOf(oxadmin_ssogroup_delete(admin_, "finance", &rsp), rsp), 0u);
    // A second delete finds no group, and the same holds for resources below; after this test none
    // of its names remain.
    EXPECT_EQ(codeOf(oxadmin_ssogroup_delete(admin_, "finance", &rsp), rsp), kGroupUnknown);
    ASSERT_EQ(codeOf(oxadmin_ssoweb_delete(admin_, "wiki", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_ssoweb_delete(admin_, "wiki", &rsp), rsp), kResourceUnknown);
}

TEST_F(SsoServerApi, CredentialsForResourcesAndGroups) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_ssoweb_create(admin_, "mail", "Mail", &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_ssogroup_create(admin_, "office", "Office", &rsp), rsp), 0u);

    const struct {
        const char* what;
        const char* resource;
        unsigned type;
        const char* user;
        unsigned status;
    } refused[] = {
        {"a user without the single sign-on flag", "mail", OXADMIN_SSOCRED_SSOWEB, "ned", kNotSsoUser},
        {"an unknown user", "mail", OXADMIN_SSOCRED_SSOWEB, "nobody", kUserUnknown},
        {"an unknown web resource", "nomail", OXADMIN_SSOCRED_SSOWEB, "sue", kResourceUnknown},
        {"a group named as a web resource", "office", OXADMIN_SSOCRED_SSOWEB, "sue", kResourceUnknown},
        {"a web resource named as a group", "mail", OXADMIN_SSOCRED_SSOGROUP, "sue", kGroupUnknown},
        {"a type the library does not know", "mail", 2, "sue", kInvalidArgument},
    };
    // Each row must fail with exactly its own status; the row's text is printed on a mismatch.
    for (const auto& r : refused)
        EXPECT_EQ(codeOf(oxadmin_ssocred_create(admin_, r.resource, r.type, r.user, "x", "y", &rsp), rsp), r.status)
            << r.what;

    ASSERT_EQ(codeOf(oxadmin_ssocred_create(admin_, "mail", OXADMIN_SSOCRED_SSOWEB, "sue", "sue.m", "Mail-pw-1", &rsp),
                     rsp),
              0u);
    ASSERT_EQ(codeOf(oxadmin_ssocred_create(admin_, "office", OXADMIN_SSOCRED_SSOGROUP, "sue", "SUE", "Office-pw-2",
                                            &rsp),
                     rsp),
              0u);
    // Credentials clash without regard to case, as resources do: "MAIL" names the same resource as
    // "mail".
    EXPECT_EQ(codeOf(oxadmin_ssocred_create(admin_, "MAIL", OXADMIN_SSOCRED_SSOWEB, "sue", "a", "b", &rsp), rsp),
              kCredentialExists);

    oxadmin_ssocred cred = nullptr;
    // The administrator gets the back-end password back in clear, together with the back-end user
    // id as it was stored.
    ASSERT_EQ(codeOf(oxadmin_ssocred_get(admin_, "office", OXADMIN_SSOCRED_SSOGROUP, "sue", &cred, &rsp), rsp), 0u);
    EXPECT_STREQ(oxadmin_ssocred_getid(cred), "office");
    EXPECT_EQ(oxadmin_ssocred_gettype(cred), OXADMIN_SSOCRED_SSOGROUP);
    EXPECT_STREQ(oxadmin_ssocred_getuser(cred), "sue");
    EXPECT_STREQ(oxadmin_ssocred_getssouser(cred), "SUE");
    EXPECT_STREQ(oxadmin_ssocred_getssopassword(cred), "Office-pw-2");
    oxadmin_free(cred);
    cred = nullptr;
    // ned has no credential, and a failed get leaves cred null.
    EXPECT_EQ(codeOf(oxadmin_ssocred_get(admin_, "mail", OXADMIN_SSOCRED_SSOWEB, "ned", &cred, &rsp), rsp),
              kCredentialUnknown);
    EXPECT_EQ(cred, nullptr);

    // Set replaces both; an empty back-end user id clears it.
    ASSERT_EQ(codeOf(oxadmin_ssocred_set(admin_, "mail", OXADMIN_SSOCRED_SSOWEB, "sue", "", "Mail-pw-3", &rsp), rsp),
              0u);
    // Set is refused for a user without the flag, just as create is.
    EXPECT_EQ(codeOf(oxadmin_ssocred_set(admin_, "mail", OXADMIN_SSOCRED_SSOWEB, "ned", "n", "p", &rsp), rsp),
              kNotSsoUser);

    unsigned count = 0;
    oxadmin_ssocred* creds = nullptr;
    // The list puts web resources before groups; the first entry shows the cleared user id and the
    // password from the set above.
    ASSERT_EQ(codeOf(oxadmin_ssocred_list(admin_, "sue", &count, &creds, &rsp), rsp), 0u);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(oxadmin_ssocred_getid(creds[0]), "mail");  // web resources first
    EXPECT_EQ(oxadmin_ssocred_gettype(creds[0]), OXADMIN_SSOCRED_SSOWEB);
    EXPECT_STREQ(oxadmin_ssocred_getssouser(creds[0]), "");
    EXPECT_STREQ(oxadmin_ssocred_getssopassword(creds[0]), "Mail-pw-3");
    EXPECT_STREQ(oxadmin_ssocred_getuser(creds[0]), "sue");
    EXPECT_STREQ(oxadmin_ssocred_getid(creds[1]), "office");
    EXPECT_STREQ(oxadmin_ssocred_getssouser(creds[1]), "SUE");
    // Each credential is freed first, and then the array that holds them.
    for (unsigned i = 0; i < count; ++i) oxadmin_free(creds[i]);
    oxadmin_free(creds);
    ASSERT_EQ(codeOf(oxadmin_ssocred_list(admin_, "ned", &count, &creds, &rsp), rsp), 0u);
    EXPECT_EQ(count, 0u);
    // An empty list comes back as a null array.
    EXPECT_EQ(creds, nullptr);

    ASSERT_EQ(codeOf(oxadmin_ssocred_delete(admin_, "mail", OXADMIN_SSOCRED_SSOWEB, "sue", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_ssocred_delete(admin_, "mail", OXADMIN_SSOCRED_SSOWEB, "sue", &rsp), rsp),
              kCredentialUnknown);
    // Clearing the user's flag takes the rest away.
    ASSERT_EQ(codeOf(oxadmin_user_setssouser(admin_, "sue", OXADMIN_FALSE, &rsp), rsp), 0u);
    // After the flag is cleared, sue's office credential is gone as well.
    ASSERT_EQ(codeOf(oxadmin_ssocred_list(admin_, "sue", &count, &creds, &rsp), rsp), 0u);
    EXPECT_EQ(count, 0u);
    // The flag is set again so that later tests of this suite can give sue credentials.
    ASSERT_EQ(codeOf(oxadmin_user_setssouser(admin_, "sue", OXADMIN_TRUE, &rsp), rsp), 0u);

    // Only administrators administer single sign-on.
    oxadmin_context plain = login("sue", "Strong-pass-1");
    ASSERT_NE(plain, nullptr);
    // A plain user is refused even when listing their own credentials.
    EXPECT_EQ(codeOf(oxadmin_ssocred_list(plain, "sue", &count, &creds, &rsp), rsp), kNotAuthorized);
    EXPECT_EQ(codeOf(oxadmin_ssoweb_create(plain, "mine", "", &rsp), rsp), kNotAuthorized);
    logout(plain);
}

TEST_F(SsoServerApi, ABackEndPasswordIsInClearNowhereOnTheServer) {
    const std::string secret = "Zq7-sso-Secret-4411";
    const std::string name = serverName();
    ASSERT_FALSE(name.empty());
    // Raises four server components to level 9 through the task interface, so the server traces as
    // much as it can during the credential calls below.
    for (const char* component : {"bca", "ras", "oxmgrd", "rvc"})
        ASSERT_TRUE(task(name, std::string("trace set ") + component + " 9").empty()) << component;
    // The pid makes the file name unique to this run; the old file is removed first, so only this
    // run's library trace is read.
    const std::string clientTrace = ::testing::TempDir() + "sso_client_trace_" + std::to_string(::getpid()) + ".log";
    std::remove(clientTrace.c_str());
    rv_svc_set_file(clientTrace.c_str());
    rv_svc_set_level(bca_svc_handle, -1, 9);

    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_ssoweb_create(admin_, "vault", "", &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_ssocred_create(admin_, "vault", OXADMIN_SSOCRED_SSOWEB, "sue", "sue.v", secret.c_str(),
                                            &rsp),
                     rsp),
              0u);
    // Setting the same values again sends the secret through the update path as well as through
    // create.
    ASSERT_EQ(codeOf(oxadmin_ssocred_set(admin_, "vault", OXADMIN_SSOCRED_SSOWEB, "sue", "sue.v", secret.c_str(), &rsp),
                     rsp),
              0u);
    oxadmin_ssocred cred = nullptr;
    ASSERT_EQ(codeOf(oxadmin_ssocred_get(admin_, "vault", OXADMIN_SSOCRED_SSOWEB, "sue", &cred, &rsp), rsp), 0u);
    EXPECT_EQ(std::string(oxadmin_ssocred_getssopassword(cred)), secret);  // it was kept, and is given back
    oxadmin_free(cred);
    // A bind while every level is 9: the login password is not traced either.
    oxadmin_context other = login("sue", "Strong-pass-1");
    ASSERT_NE(other, nullptr);
    logout(other);

    // Tracing is lowered again before the files are read, so the tests that follow in this suite
    // do not run at level 9.
    rv_svc_set_level(bca_svc_handle, -1, 0);
    rv_svc_set_file(nullptr);
    for (const char* component : {"bca", "ras", "oxmgrd", "rvc"})
        EXPECT_TRUE(task(name, std::string("trace set ") + component + " 0").empty()) << component;

    // Every file of the data directory (store, its write-ahead log, the log), read as bytes.
    int files = 0;
    // Every regular file below the data directory is read as raw bytes and must not contain the
    // secret anywhere.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(server_->dataDir())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_EQ(server_->readFile(entry.path().string()).find(secret), std::string::npos) << entry.path();
    }
    EXPECT_GE(files, 3);
    // The store's own files, wherever they are (on PostgreSQL, the cluster's).
    const std::vector<std::string> storeFiles = server_->storeFiles();
    EXPECT_FALSE(storeFiles.empty());
    for (const std::string& file : storeFiles)
        EXPECT_EQ(server_->readFile(file).find(secret), std::string::npos) << file;
    if (!onPostgres()) {
        // Outside PostgreSQL the write-ahead file must exist, which shows the scan above read it
        // too.
        EXPECT_TRUE(std::filesystem::exists(server_->dataDir() + "/store.db-wal"));
    }

    // The server's trace (its standard error) saw the credential, masked.
    const std::string serverTrace = server_->readFile(server_->dataDir() + "/../serve.err");
    EXPECT_NE(serverTrace.find("sso credential create: user=sue resource=vault"), std::string::npos) << serverTrace;
    EXPECT_NE(serverTrace.find("resourcepassword=***"), std::string::npos);
    const std::string libraryTrace = server_->readFile(clientTrace);
    EXPECT_NE(libraryTrace.find("oxadmin_ssocred_create"), std::string::npos);
    // Both traces are searched for the back-end secret and for the login password used by the
    // bind.
    for (const std::string& trace : {serverTrace, libraryTrace})
        for (const std::string& password : {secret, std::string("Strong-pass-1")})
            EXPECT_EQ(trace.find(password), std::string::npos) << password;
    std::remove(clientTrace.c_str());
}

TEST_F(SsoServerApi, TheManagementServerAnswersItsOwnTasks) {
    const std::string name = serverName();
    // rfind with position 0 checks only whether the name starts with "oxmgrd-".
    ASSERT_EQ(name.rfind("oxmgrd-", 0), 0u) << name;

    // The task list and help.
    unsigned taskCount = 0, resultCount = 0;
    char** tasks = nullptr;
    char** results = nullptr;
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_server_gettasklist(admin_, name.c_str(), nullptr, &taskCount, &tasks, nullptr,
                                                &resultCount, &results, &rsp),
                     rsp),
              0u);
    const std::vector<std::string> taskList = take(taskCount, tasks);
    // These results are not used, but they are still passed to take.
    take(resultCount, results);
    for (const char* usage : {"help [<task>]", "trace show", "trace set <component>[.<sub>] <level>", "stats",
                              "audit [<count>]", "server list", "server show <server>"})
        EXPECT_TRUE(contains(taskList, usage)) << usage;
    std::vector<std::string> lines;
    ASSERT_TRUE(task(name, "help", &lines).empty());
    // help prints one line for each task in the task list.
    EXPECT_EQ(lines.size(), taskList.size());

    // Statistics per command since the start, with the output list.
    azn_attrlist_h_t out = 0;
    ASSERT_EQ(azn_attrlist_create(&out), 0u);
    ASSERT_TRUE(task(name, "stats", &lines, &out).empty());
    EXPECT_TRUE(contains(lines, "13204 serverPerformTask: ")) << lines.size();
    // Exactly one task-list call is expected: the one at the start of this test is the only one
    // made since the server started.
    EXPECT_TRUE(contains(lines, "13205 serverGetTaskList: 1 answered, 0 failed"));
    unsigned long performed = 0;
    // The trace and help tasks run earlier guarantee at least one task was performed.
    EXPECT_EQ(azn_attrlist_get_entry_ulong_value(out, "serverPerformTask", 0, &performed), 0u);
    EXPECT_GE(performed, 1u);
    azn_attrlist_delete(&out);

    // The domain's audit records, the servers registered, the trace levels.
    ASSERT_TRUE(task(name, "audit 1000", &lines).empty());
    EXPECT_TRUE(contains(lines, " user=sec_master address=127.0.0.1 command=serverPerformTask object=" + name));
    // The empty name is sent as given, and the list must hold this server alone.
    ASSERT_TRUE(task("", "server list", &lines).empty());  // the empty name: the server answering
    EXPECT_EQ(lines, std::vector<std::string>{name});
    ASSERT_TRUE(task(name, "server show " + name, &lines).empty());
    EXPECT_TRUE(contains(lines, "listen: 1"));
    ASSERT_TRUE(task(name, "trace show", &lines).empty());
    EXPECT_TRUE(contains(lines, "oxmgrd = "));

    // A task the server does not know, or with wrong arguments: the plug-in's status after the
    // library's, and the lines that say why.
    EXPECT_EQ(task(name, "frobnicate", &lines), (std::vector<unsigned>{kPluginFailed, kTaskUnknown}));
    EXPECT_TRUE(contains(lines, "help lists the tasks"));
    // Arguments that cannot be parsed give kTaskInvalid, and the lines show the task's usage.
    EXPECT_EQ(task(name, "audit many", &lines), (std::vector<unsigned>{kPluginFailed, kTaskInvalid}));
    EXPECT_TRUE(contains(lines, "audit [<count>]"));

    // A server that is not registered: refused, no result lines.
    EXPECT_EQ(task("nowhere", "help", &lines), std::vector<unsigned>{kServerUnknown});
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(codeOf(oxadmin_server_gettasklist(admin_, "nowhere", nullptr, &taskCount, &tasks, nullptr, &resultCount,
                                                &results, &rsp),
                     rsp),
              kServerUnknown);
    EXPECT_EQ(taskCount, 0u);
    // Replicate is accepted with this server's name and with a null name, and refused for an
    // unknown one.
    EXPECT_EQ(codeOf(oxadmin_server_replicate(admin_, name.c_str(), &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_server_replicate(admin_, nullptr, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_server_replicate(admin_, "nowhere", &rsp), rsp), kServerUnknown);

    oxadmin_context plain = login("ned", "Strong-pass-1");
    ASSERT_NE(plain, nullptr);
    unsigned count = 0;
    // ned is not an administrator, so even the read-only stats task is refused.
    EXPECT_EQ(codeOf(oxadmin_server_performtask(plain, name.c_str(), "stats", nullptr, nullptr, &count, &results, &rsp),
                     rsp),
              kNotAuthorized);
    logout(plain);
}

}  // namespace

// Secure domains through the C API against a live oxmgrd: a domain made by a management
// administrator is logged in to by name as its own first administrator and has users of its own;
// only the management domain's administrators manage domains; what deleting one leaves on disk;
// a session in a deleted domain; names that are refused before they reach a path.
#include "api_support.h"
#include "live_server.h"

#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace oxmgrd_it;

namespace {

namespace fs = std::filesystem;

constexpr unsigned kLoginRefused = 0x1354A426u;
constexpr unsigned kNotAuthorized = 0x15E40002u;
constexpr unsigned kDomainUnknown = 0x15E40009u;
constexpr unsigned kDomainNameInvalid = 0x15E40040u;
constexpr unsigned kDomainNameTaken = 0x15E40041u;
constexpr unsigned kManagementDomainFixed = 0x15E40042u;
constexpr unsigned kDomainDeleted = 0x15E40043u;

class DomainApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new LiveServer;
        ASSERT_TRUE(server_->ok()) << server_->error();
        rvConf_ = server_->liveClientConf();
        unsigned status = 0;
        admin_ = login(server_->adminUser(), server_->adminPassword(), nullptr, status);
        ASSERT_NE(admin_, nullptr) << std::hex << status;
    }
    static void TearDownTestSuite() {
        logout(admin_);
        // A clean exit: under the sanitizers, no finding or leak in the server after the domain work.
        EXPECT_EQ(server_->stop(), 0);
        delete server_;
    }

    // A context logged in to domain (NULL: the configured one), or NULL with the status.
    static oxadmin_context login(const std::string& user, const std::string& password, const char* domain,
                                 unsigned& status) {
        return openContext(rvConf_, user, password, domain, status);
    }
    static unsigned loginStatus(const std::string& user, const std::string& password, const char* domain) {
        unsigned status = 0;
        logout(login(user, password, domain, status));
        return status;
    }
    static void logout(oxadmin_context ctx) { closeContext(ctx); }

    static unsigned create(oxadmin_context ctx, const char* domain, const char* admin = "dom_admin",
                           const char* password = "Dom-pass-1", const char* description = nullptr) {
        oxadmin_response rsp = nullptr;
        return codeOf(oxadmin_domain_create(ctx, domain, admin, password, description, &rsp), rsp);
    }
    static unsigned remove(oxadmin_context ctx, const char* domain, bool registry) {
        oxadmin_response rsp = nullptr;
        return codeOf(oxadmin_domain_delete(ctx, domain, registry ? OXADMIN_TRUE : OXADMIN_FALSE, &rsp), rsp);
    }
    static std::vector<std::string> domains(oxadmin_context ctx, unsigned& status) {
        unsigned count = 0;
        char** ids = nullptr;
        oxadmin_response rsp = nullptr;
        status = codeOf(oxadmin_domain_list(ctx, &count, &ids, &rsp), rsp);
        return take(count, ids);
    }
    static std::vector<std::string> users(oxadmin_context ctx) {
        unsigned count = 0;
        char** ids = nullptr;
        oxadmin_response rsp = nullptr;
        EXPECT_EQ(codeOf(oxadmin_user_list(ctx, "*", 0, &count, &ids, &rsp), rsp), 0u);
        return take(count, ids);
    }
    // The store files of the secure domains, and those kept after a delete.
    static std::vector<std::string> files(const std::string& folder) {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(server_->dataDir() + "/" + folder, ec))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static bool anyStartsWith(const std::vector<std::string>& names, const std::string& prefix) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
    }

    static LiveServer* server_;
    static std::string rvConf_;
    static oxadmin_context admin_;
};
LiveServer* DomainApi::server_ = nullptr;
std::string DomainApi::rvConf_;
oxadmin_context DomainApi::admin_ = nullptr;

TEST_F(DomainApi, ASecureDomainHasItsOwnAdministratorAndUsers) {
    ASSERT_EQ(create(admin_, "Sales", "sales_admin", "Sales-pass-1", "The sales team"), 0u);
    EXPECT_EQ(create(admin_, "SALES"), kDomainNameTaken);

    unsigned status = 0;
    oxadmin_context sales = login("sales_admin", "Sales-pass-1", "sales", status);  // any letter case
    ASSERT_NE(sales, nullptr) << std::hex << status;
    EXPECT_EQ(oxadmin_context_domainismanagement(sales), OXADMIN_FALSE);
    EXPECT_EQ(users(sales), std::vector<std::string>{"sales_admin"});
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_user_create2(sales, "carl", "cn=carl,o=Sales", "Carl", "Ray", "Carl-pass-1", nullptr,
                                          OXADMIN_FALSE, OXADMIN_FALSE, &rsp),
                     rsp),
              0u);
    EXPECT_EQ(loginStatus("carl", "Carl-pass-1", "Sales"), 0u);

    // Neither domain sees the other's users, and the management administrator is no one in Sales.
    const std::vector<std::string> managementUsers = users(admin_);
    EXPECT_EQ(std::count(managementUsers.begin(), managementUsers.end(), "carl"), 0);
    EXPECT_EQ(std::count(managementUsers.begin(), managementUsers.end(), "sales_admin"), 0);
    EXPECT_EQ(loginStatus("carl", "Carl-pass-1", nullptr), kLoginRefused);
    EXPECT_EQ(loginStatus(server_->adminUser(), server_->adminPassword(), "Sales"), kLoginRefused);

    // An administrator of a secure domain manages no domains, not even their own.
    EXPECT_EQ(domains(sales, status), std::vector<std::string>{});
    EXPECT_EQ(status, kNotAuthorized);
    EXPECT_EQ(create(sales, "Mine"), kNotAuthorized);
    EXPECT_EQ(remove(sales, "Sales", true), kNotAuthorized);
    oxadmin_domain handle = nullptr;
    EXPECT_EQ(codeOf(oxadmin_domain_get(sales, "Sales", &handle, &rsp), rsp), kNotAuthorized);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(codeOf(oxadmin_domain_setdescription(sales, "Sales", "ours", &rsp), rsp), kNotAuthorized);
    logout(sales);

    EXPECT_EQ(remove(admin_, "Sales", true), 0u);
}

TEST_F(DomainApi, ListShowAndDescribe) {
    ASSERT_EQ(create(admin_, "East", "east_admin", "East-pass-1", "Eastern offices"), 0u);
    ASSERT_EQ(create(admin_, "West"), 0u);  // no description
    unsigned status = 0;
    EXPECT_EQ(domains(admin_, status), (std::vector<std::string>{"East", "West"}));
    EXPECT_EQ(status, 0u);

    oxadmin_response rsp = nullptr;
    EXPECT_EQ(codeOf(oxadmin_domain_setdescription(admin_, "west", "Western offices", &rsp), rsp), 0u);
    for (auto [asked, id, description] : {std::tuple{"EAST", "East", "Eastern offices"},
                                          std::tuple{"West", "West", "Western offices"}}) {
        oxadmin_domain handle = nullptr;
        ASSERT_EQ(codeOf(oxadmin_domain_get(admin_, asked, &handle, &rsp), rsp), 0u) << asked;
        EXPECT_STREQ(oxadmin_domain_getid(handle), id);
        EXPECT_STREQ(oxadmin_domain_getdescription(handle), description);
        oxadmin_free(handle);
    }
    oxadmin_domain handle = nullptr;
    EXPECT_EQ(codeOf(oxadmin_domain_get(admin_, "North", &handle, &rsp), rsp), kDomainUnknown);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(codeOf(oxadmin_domain_setdescription(admin_, "North", "x", &rsp), rsp), kDomainUnknown);

    EXPECT_EQ(remove(admin_, "East", true), 0u);
    EXPECT_EQ(remove(admin_, "West", true), 0u);
    EXPECT_EQ(domains(admin_, status), std::vector<std::string>{});
}

TEST_F(DomainApi, DeleteRemovesOrKeepsTheRegistryDataAndEndsTheDomainsSessions) {
    ASSERT_EQ(create(admin_, "Keep", "keep_admin", "Keep-pass-1"), 0u);
    ASSERT_EQ(create(admin_, "Drop", "drop_admin", "Drop-pass-1"), 0u);
    // On PostgreSQL a store is a schema named by its random part: live (domain_) and kept
    // (deleted_) stores are counted there.
    const auto schemas = [&](const char* prefix) {
        return server_->storeNumber(std::string("SELECT COUNT(*) FROM pg_namespace WHERE nspname LIKE '") + prefix +
                                    "\\_%'");
    };
    if (onPostgres()) {
        EXPECT_EQ(schemas("domain"), 2);
    } else {
        EXPECT_TRUE(anyStartsWith(files("domains"), "Keep."));
        EXPECT_TRUE(anyStartsWith(files("domains"), "Drop."));
    }
    unsigned status = 0;
    oxadmin_context kept = login("keep_admin", "Keep-pass-1", "Keep", status);
    ASSERT_NE(kept, nullptr) << std::hex << status;

    EXPECT_EQ(remove(admin_, "Keep", false), 0u);
    EXPECT_EQ(remove(admin_, "Drop", true), 0u);
    // Keep's session holds no connection between commands: its store is kept aside at once, Drop's
    // is gone.
    const auto keptAsideDroppedGone = [&] {
        if (onPostgres()) {
            EXPECT_EQ(schemas("domain"), 0);
            EXPECT_EQ(schemas("deleted"), 1);
            return;
        }
        EXPECT_FALSE(anyStartsWith(files("domains"), "Drop."));
        EXPECT_FALSE(anyStartsWith(files("domains/deleted"), "Drop."));
        EXPECT_FALSE(anyStartsWith(files("domains"), "Keep."));
        EXPECT_TRUE(anyStartsWith(files("domains/deleted"), "Keep."));
    };
    keptAsideDroppedGone();

    // The session still in Keep is told at its next command.
    unsigned registry = 0;
    oxadmin_response rsp = nullptr;
    EXPECT_EQ(codeOf(oxadmin_context_getuserreg(kept, &registry, &rsp), rsp), kDomainDeleted);
    EXPECT_EQ(codeOf(oxadmin_context_getuserreg(kept, &registry, &rsp), rsp), kDomainDeleted);
    logout(kept);
    keptAsideDroppedGone();

    EXPECT_EQ(loginStatus("keep_admin", "Keep-pass-1", "Keep"), kDomainUnknown);
    EXPECT_EQ(remove(admin_, "Keep", false), kDomainUnknown);
    EXPECT_EQ(remove(admin_, "Default", true), kManagementDomainFixed);
    // The name is free again, for a new domain with a store of its own.
    ASSERT_EQ(create(admin_, "Keep", "new_admin", "New-pass-1"), 0u);
    EXPECT_EQ(loginStatus("keep_admin", "Keep-pass-1", "Keep"), kLoginRefused);
    EXPECT_EQ(loginStatus("new_admin", "New-pass-1", "Keep"), 0u);
    EXPECT_EQ(remove(admin_, "Keep", true), 0u);
}

TEST_F(DomainApi, UnknownDomainsAndBadNamesAreRefused) {
    EXPECT_EQ(loginStatus(server_->adminUser(), server_->adminPassword(), "Nowhere"), kDomainUnknown);
    EXPECT_EQ(loginStatus(server_->adminUser(), server_->adminPassword(), "../store"), kDomainUnknown);
    const std::vector<std::string> before = files("domains");
    for (const char* name : {"../evil", "a/b", "..", ".hidden", "two words", ""})
        EXPECT_EQ(create(admin_, name), kDomainNameInvalid) << name;
    EXPECT_EQ(remove(admin_, "../store.db", true), kDomainNameInvalid);
    EXPECT_EQ(create(admin_, "Default"), kDomainNameTaken);  // the management domain's name
    EXPECT_EQ(files("domains"), before);
    EXPECT_FALSE(fs::exists(server_->dataDir() + "/evil"));
    EXPECT_FALSE(fs::exists(server_->dataDir() + "/evil.db"));
    if (!onPostgres()) {
        EXPECT_TRUE(fs::exists(server_->dataDir() + "/store.db"));
    }
}

}  // namespace

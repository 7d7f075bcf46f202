// A fresh store in a private directory with three users: "admin" (administrators), "deleg"
// (delegators) and "plain" (no group). Passwords are hashed cheaply: these tests are about who may
// do what, not about the hash.
#pragma once

#include "oxmgrd/domain/authorization.h"
#include "oxmgrd/domain/password_hash.h"
#include "oxmgrd/store/sqlite/sqlite_store.h"
#include "unit/ikm/test_pki.h"

#include <gtest/gtest.h>

namespace oxmgrd_test {

inline const oxmgrd::PasswordHashParams kFastHash{1000, 16, 32};

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        store = oxmgrd::sqlite::SqliteStore::open(dir.file("store.db"), oxmgrd::Store::Mode::Create);
        oxmgrd::Transaction tx(*store, true);
        admins = *store->addGroup({oxmgrd::kAdministratorsGroup, "cn=administrators,o=T", "administrators", "", ""});
        delegators = *store->addGroup({oxmgrd::kDelegatorsGroup, "cn=delegators,o=T", "delegators", "", ""});
        admin = addUser("admin", admins);
        deleg = addUser("deleg", delegators);
        plain = addUser("plain", 0);
        tx.commit();
    }

    oxmgrd::Principal addUser(const std::string& name, std::int64_t group, std::uint32_t flags =
                                                                              oxmgrd::kAccountValid | oxmgrd::kPasswordValid) {
        oxmgrd::NewPrincipal p;
        p.loginId = name;
        p.dn = "cn=" + name + ",o=T";
        p.cn = p.sn = name;
        p.passwordHash = oxmgrd::hashPassword("pw-" + name, kFastHash);
        p.flags = flags;
        std::int64_t id = *store->addPrincipal(p);
        if (group) store->addMember(group, id);
        return *store->findPrincipal(name);
    }

    testpki::TempDir dir;
    std::unique_ptr<oxmgrd::sqlite::SqliteStore> store;  // SQLite: some tests reach into its tables
    std::int64_t admins = 0, delegators = 0;
    oxmgrd::Principal admin, deleg, plain;
};

}  // namespace oxmgrd_test

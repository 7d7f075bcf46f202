// The store fixture plus what the authorization commands refer to: users "alice" and "bob", groups
// "staff" and "alice" (a group named like a user), and the objects "/App" (takes policies) and
// "/App/fixed" (does not). Commands run through the standard dispatcher as the administrator.
#pragma once

#include "oxmgrd/commands/dispatcher.h"
#include "runtime/svc/statuses.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace oxmgrd_test {

class AuthzFixture : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        oxmgrd::Transaction tx(*store, true);
        alice = addUser("alice", 0);
        bob = addUser("bob", 0);
        staff = *store->addGroup({"staff", "cn=staff,o=T", "staff", "", ""});
        store->addGroup({"alice", "cn=alice-group,o=T", "alice", "", ""});
        const std::int64_t app = *store->addObject({"/App", std::nullopt, true, 0, "application", true});
        store->addObject({"/App/fixed", app, false, 0, "", false});
        tx.commit();
    }

    using Attrs = std::vector<std::pair<const char*, std::string>>;

    static RVObject request(const Attrs& attrs) {
        RVObject r;
        for (const auto& [name, value] : attrs) r.addStringValue(name, value.c_str());
        return r;
    }

    // Runs the command as the administrator; its first status (0 when ok).
    std::uint32_t run(std::uint32_t code, const RVObject& payload) {
        NamesCmd cmd(code, payload);
        reply = NamesResponse();
        return oxmgrd::Dispatcher::standard().execute(*store, admin, server, cmd, reply);
    }
    std::uint32_t run(std::uint32_t code, const Attrs& attrs = {}) { return run(code, request(attrs)); }

    // The text of the reply's first message.
    std::string detail() const {
        const OXMessage* m = reply.getMsg(0);
        return m ? m->getText().str() : std::string();
    }

    std::vector<std::string> texts(const char* name, const char* scope = nullptr) const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < reply.payload().length(name, scope); ++i)
            out.push_back(reply.payload().getStringValue(name, i, scope).str());
        return out;
    }
    std::vector<std::uint32_t> integers(const char* name, const char* scope = nullptr) const {
        std::vector<std::uint32_t> out;
        for (std::size_t i = 0; i < reply.payload().length(name, scope); ++i)
            out.push_back(reply.payload().integerValue(name, i, scope));
        return out;
    }

    // Replaces every value of an attribute under scope, as a client editing a record does.
    static void clear(RVObject& record, const char* name, const char* scope) {
        while (record.length(name, scope)) record.deleteName(name, 0, scope);
    }
    static void setInteger(RVObject& record, const char* name, std::uint32_t v, const char* scope) {
        clear(record, name, scope);
        record.addIntegerValue(name, v, scope);
    }
    static void setText(RVObject& record, const char* name, const std::string& v, const char* scope) {
        clear(record, name, scope);
        record.addStringValue(name, v.c_str(), scope);
    }

    // The record a show command returns, with the unscoped id added: what a whole-record write
    // (aclSet, popModify) sends back.
    RVObject readRecord(std::uint32_t showCode, const char* idAttribute, const std::string& name) {
        EXPECT_EQ(run(showCode, {{idAttribute, name}}), 0u) << name;
        RVObject record = reply.payload();
        record.addStringValue(idAttribute, name.c_str());
        return record;
    }

    oxmgrd::ServerIdentity server{"T", "1.0"};
    NamesResponse reply;
    oxmgrd::Principal alice, bob;
    std::int64_t staff = 0;
};

}  // namespace oxmgrd_test

/*
 * buildPolicy fills a store, in one transaction, with an authorization tree: a root ACL on "/",
 * ten directory ACLs, a POP, a rule, and kSpaces spaces of kDirs directories of kFiles files each.
 * It returns an empty string on success, or a message when the administrator or the administrators
 * group is missing. makeRequests builds kBatch object names with permission strings from a
 * generator with a fixed seed, so every run asks the same questions.
 */
#include "support/policy_tree.h"

#include "oxmgrd/domain/authorization.h"
#include "oxmgrd/store/store.h"

#include <cstdint>
#include <optional>

namespace oxbench {

std::string buildPolicy(oxmgrd::Store& store) {
    using namespace oxmgrd;
    Transaction tx(store, true);
    const std::optional<Principal> admin = store.findPrincipal("sec_master");
    const std::optional<std::int64_t> admins = store.findGroup(kAdministratorsGroup);
    if (!admin || !admins) return "no administrator";
    // One action id per permission letter, in order: "Trl" gives three ids.
    auto actions = [&](const std::string& letters) {
        std::vector<std::int64_t> out;
        for (char c : letters) out.push_back(*store.findAction(1, std::string(1, c)));
        return out;
    };
    auto entry = [&](std::uint32_t type, std::int64_t subject, const std::string& perms) {
        return AclEntry{type, subject, "", perms, actions(perms)};
    };
    const std::int64_t root = *store.addAcl("bench-root");
    store.replaceAcl(root, "", {entry(kEntryGroup, *admins, "Trl"), entry(kEntryAnyOther, 0, "T")});
    std::vector<std::int64_t> dirAcls;
    for (int i = 0; i < 10; ++i) {
        const std::int64_t acl = *store.addAcl("bench-dir-" + std::to_string(i));
        // Even-numbered ACLs grant the administrator user "Tr", odd ones grant the administrators
        // group "Trx"; each also has an any-other entry with no permissions.
        store.replaceAcl(acl, "", {i % 2 ? entry(kEntryGroup, *admins, "Trx") : entry(kEntryUser, admin->id, "Tr"),
                                   entry(kEntryAnyOther, 0, "")});
        dirAcls.push_back(acl);
    }
    store.addPop("bench-pop");
    Pop pop = *store.findPop("bench-pop");
    pop.dayAccess = 127;  // every day, all day: the window is checked
    pop.networks = {{"127.0.0.0", "255.0.0.0", 1}, {"10.0.0.0", "255.0.0.0", 2}};
    store.replacePop(pop);
    const std::int64_t rule = *store.addRule(
        {0, "bench-rule", "", "\"administrators\" in user.groups and user.authlevel >= 1 and env.weekday >= 0", "no"});

    const std::int64_t top = store.findObject("/")->id;
    store.attachPolicy(top, PolicyKind::Acl, root);
    for (int s = 0; s < kSpaces; ++s) {
        const std::string space = "/space" + std::to_string(s);
        const std::int64_t sp = *store.addObject({space, top, true, 0, "", true});
        store.attachPolicy(sp, PolicyKind::Pop, pop.id);
        // Only the first half of the spaces carry the rule.
        if (s < kSpaces / 2) store.attachPolicy(sp, PolicyKind::Rule, rule);
        for (int d = 0; d < kDirs; ++d) {
            const std::string dir = space + "/dir" + std::to_string(d);
            const std::int64_t dr = *store.addObject({dir, sp, false, 0, "", true});
            // Every tenth directory gets dirAcls[d / 10], for example dir30 gets bench-dir-3,
            // which needs kDirs of at most 100.
            if (d % 10 == 0) store.attachPolicy(dr, PolicyKind::Acl, dirAcls[static_cast<std::size_t>(d / 10)]);
            for (int f = 0; f < kFiles; ++f)
                store.addObject({dir + "/file" + std::to_string(f), dr, false, 0, "", true});
        }
    }
    tx.commit();
    return "";
}

Requests makeRequests() {
    Requests r;
    static const char* const kPermissions[] = {"r", "x", "Tl", "rx"};
    std::uint64_t x = 42;
    // Advances a 64-bit linear congruential generator and returns its high bits modulo n; the seed
    // 42 makes the batch the same each run.
    auto next = [&x](std::uint64_t n) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        return (x >> 33) % n;
    };
    for (int i = 0; i < kBatch; ++i) {
        std::string name = "/space" + std::to_string(next(kSpaces)) + "/dir" + std::to_string(next(kDirs)) + "/file" +
                           std::to_string(next(kFiles));
        // Every tenth request (i = 9, 19, ...) names an object below a file, for example
        // /space0/dir5/file3/item9, which buildPolicy never creates.
        if (i % 10 == 9) name += "/item" + std::to_string(i);
        r.names.push_back(std::move(name));
        r.permissions.push_back(kPermissions[next(4)]);
    }
    // The pointers are taken only after both vectors are complete, since growing a vector can move
    // its strings and their characters.
    for (int i = 0; i < kBatch; ++i) {
        r.nameArgs.push_back(r.names[static_cast<std::size_t>(i)].c_str());
        r.permissionArgs.push_back(r.permissions[static_cast<std::size_t>(i)].c_str());
    }
    return r;
}

}  // namespace oxbench

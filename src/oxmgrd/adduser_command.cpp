// oxmgrd adduser: adds a user to the store directly, to bootstrap a domain before the directory
// commands exist. It may run while the server does.
#include "oxmgrd/authorization.h"
#include "oxmgrd/cli.h"
#include "oxmgrd/domain_files.h"
#include "oxmgrd/password_hash.h"
#include "oxmgrd/status.h"
#include "oxmgrd/store.h"

#include <cstdio>
#include <vector>

namespace oxmgrd {

namespace {

// --count: PREFIX1..PREFIXN in one transaction, without passwords (they cannot log in until an
// administrator sets one): loads a directory in seconds, where hashing would take minutes.
int addUsersWithoutPasswords(DomainFiles& domain, const std::string& prefix, std::uint64_t count) {
    // Every step that opens or writes the store is inside this try, so a StoreError from opening,
    // adding or committing becomes the command's failure status.
    try {
        std::unique_ptr<Store> store = Store::open(domain.dir.store(), Store::Mode::Existing);
        Transaction tx(store->db(), true);
        // Login ids run from 1 to count inclusive: prefix "u" with count 3 adds u1, u2 and u3.
        for (std::uint64_t i = 1; i <= count; ++i) {
            NewPrincipal p;
            p.loginId = prefix + std::to_string(i);
            // The DN joins the login id and the configured domain: u1 in domain d1 gives
            // "cn=u1,o=d1".
            p.dn = "cn=" + p.loginId + ",o=" + domain.config.domain;
            p.cn = p.sn = p.loginId;
            // The first id already in the store ends the batch with kUserExists, and tx.commit()
            // is then never reached.
            if (!store->addPrincipal(p)) return reportFailure(kUserExists, p.loginId);
        }
        tx.commit();
    } catch (const StoreError& e) {
        return reportFailure(e.status(), e.what());
    }
    // Logged only after the commit, so the log line names a batch that was committed.
    domain.log.write("adduser users=%s1..%s%llu without passwords", prefix.c_str(), prefix.c_str(),
                     static_cast<unsigned long long>(count));
    std::printf("oxmgrd: %llu users added\n", static_cast<unsigned long long>(count));
    return 0;
}

}  // namespace

// Validates the options and loads the domain, then takes either the passwordless batch path or the
// single-user path, which hashes a password and joins the requested groups.
int runAddUser(const Options& o) {
    const std::string user = o.get("user");
    if (!isValidName(user)) return reportUsage("--user: 1 to 64 of A-Z a-z 0-9 . _ - @");
    std::optional<std::uint64_t> count;
    if (o.has("count")) {
        // An empty result, meaning the text was not a number from 1 to 1000000, is a usage error.
        count = parseNumber(o.get("count"), 1, 1000000);
        if (!count) return reportUsage("--count: 1 to 1000000");
        if (o.has("password") || o.has("password-file") || o.flag("admin") || o.flag("delegator"))
            return reportUsage("--count adds users without passwords or groups");
    }
    DomainFiles domain(o.get("data"));
    std::string detail;
    if (std::uint32_t status = domain.load(detail)) return reportFailure(status, detail);
    // In batch mode the --user value serves as the login id prefix.
    if (count) return addUsersWithoutPasswords(domain, user, *count);

    std::string password;
    if (std::uint32_t status = readPassword(o, password, detail)) return reportFailure(status, detail);
    NewPrincipal p;
    p.loginId = user;
    p.dn = "cn=" + user + ",o=" + domain.config.domain;
    p.cn = user;
    p.sn = user;
    p.passwordHash = hashPassword(password);
    // The plaintext is wiped before the hash is checked, so the failure path below does not keep
    // it either.
    wipe(password);
    if (p.passwordHash.empty()) return reportFailure(kKeyOperationFailed, "the password could not be hashed");

    // Each flag adds one group name, in a fixed order: administrators first, then delegators.
    std::vector<const char*> groups;
    if (o.flag("admin")) groups.push_back(kAdministratorsGroup);
    if (o.flag("delegator")) groups.push_back(kDelegatorsGroup);
    try {
        std::unique_ptr<Store> store = Store::open(domain.dir.store(), Store::Mode::Existing);
        Transaction tx(store->db(), true);
        // The new principal's id is kept for the membership rows below.
        std::optional<std::int64_t> id = store->addPrincipal(p);
        if (!id) return reportFailure(kUserExists, user);
        for (const char* group : groups) {
            std::optional<std::int64_t> ref = store->findGroup(group);
            // A group missing from the store stops the command before tx.commit(), together with
            // the user added above.
            if (!ref) return reportFailure(kGroupUnknown, group);
            store->addMember(*ref, *id);
        }
        tx.commit();
    } catch (const StoreError& e) {
        return reportFailure(e.status(), e.what());
    }
    std::string list;
    // With both flags set this gives "administrators, delegators"; with neither it stays empty,
    // and the log line shows "-".
    for (const char* g : groups) list += std::string(list.empty() ? "" : ", ") + g;
    domain.log.write("adduser user=%s groups=%s", user.c_str(), list.empty() ? "-" : list.c_str());
    std::printf("oxmgrd: user \"%s\" added%s%s\n", user.c_str(), list.empty() ? "" : " to ", list.c_str());
    return 0;
}

}  // namespace oxmgrd

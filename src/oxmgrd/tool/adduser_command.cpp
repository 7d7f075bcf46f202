// oxmgrd adduser: adds a user to the store directly, to bootstrap a domain before the directory
// commands exist, and to recover one whose administrators cannot log in (the groups it names are
// made again when missing). It may run while the server does.
#include "oxmgrd/domain/authorization.h"
#include "oxmgrd/domain/domain_files.h"
#include "oxmgrd/domain/password_hash.h"
#include "oxmgrd/store/store.h"
#include "oxmgrd/tool/cli.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/secret.h"

#include <cstdio>
#include <vector>

namespace oxmgrd {

namespace {

// --count: PREFIX1..PREFIXN in one transaction, without passwords (they cannot log in until an
// administrator sets one): loads a directory in seconds, where hashing would take minutes.
int addUsersWithoutPasswords(DomainFiles& domain, const std::string& storePath, const std::string& domainName,
                             const std::string& prefix, std::uint64_t count) {
    try {
        std::unique_ptr<Store> store = Store::open(storePath, Store::Mode::Existing);
        Transaction tx(*store, true);
        for (std::uint64_t i = 1; i <= count; ++i) {
            NewPrincipal p;
            p.loginId = prefix + std::to_string(i);
            p.dn = "cn=" + p.loginId + ",o=" + domainName;
            p.cn = p.sn = p.loginId;
            if (!store->addPrincipal(p)) return reportFailure(oxstatus::kUserExists, p.loginId);
        }
        tx.commit();
    } catch (const StoreError& e) {
        return reportFailure(e.status(), e.what());
    }
    domain.log.write("adduser users=%s1..%s%llu without passwords", prefix.c_str(), prefix.c_str(),
                     static_cast<unsigned long long>(count));
    std::printf("oxmgrd: %llu users added\n", static_cast<unsigned long long>(count));
    return 0;
}

// The group named, made as `init` makes it when it is missing (a store from before the group
// could not be deleted, or one an operator repaired by hand).
std::optional<std::int64_t> findOrMakeGroup(Store& store, const char* group, const std::string& domainName,
                                            bool& made) {
    if (std::optional<std::int64_t> ref = store.findGroup(group)) return ref;
    const bool admins = std::string(group) == kAdministratorsGroup;
    made = true;
    return store.addGroup({group, std::string("cn=") + group + ",o=" + domainName, group,
                           admins ? "Administrators of the domain"
                                  : "Principals that may act for others with a delegated credential",
                           ""});
}

}  // namespace

int runAddUser(const Options& o) {
    const std::string user = o.get("user");
    if (!isValidName(user)) return reportUsage("--user: 1 to 64 of A-Z a-z 0-9 . _ - @");
    std::optional<std::uint64_t> count;
    if (o.has("count")) {
        count = parseNumber(o.get("count"), 1, 1000000);
        if (!count) return reportUsage("--count: 1 to 1000000");
        if (o.has("password") || o.has("password-file") || o.flag("admin") || o.flag("delegator"))
            return reportUsage("--count adds users without passwords or groups");
    }
    DomainFiles domain(o.get("data"));
    std::string detail, storePath, domainName;
    if (std::uint32_t status = domain.load(detail)) return reportFailure(status, detail);
    if (std::uint32_t status = domain.findStore(o.get("domain"), storePath, domainName, detail))
        return reportFailure(status, detail);
    if (count) return addUsersWithoutPasswords(domain, storePath, domainName, user, *count);

    std::string password;
    if (std::uint32_t status = readPassword(o, password, detail)) return reportFailure(status, detail);
    NewPrincipal p;
    p.loginId = user;
    p.dn = "cn=" + user + ",o=" + domainName;
    p.cn = user;
    p.sn = user;
    p.passwordHash = hashPassword(password, {domain.config.passwordHashIterations});
    oxrt::wipe(password);
    if (p.passwordHash.empty()) return reportFailure(oxstatus::kKeyOperationFailed, "the password could not be hashed");

    std::vector<const char*> groups;
    if (o.flag("admin")) groups.push_back(kAdministratorsGroup);
    if (o.flag("delegator")) groups.push_back(kDelegatorsGroup);
    std::string remade;
    try {
        std::unique_ptr<Store> store = Store::open(storePath, Store::Mode::Existing);
        Transaction tx(*store, true);
        std::optional<std::int64_t> id = store->addPrincipal(p);
        if (!id) return reportFailure(oxstatus::kUserExists, user);
        for (const char* group : groups) {
            bool made = false;
            std::optional<std::int64_t> ref = findOrMakeGroup(*store, group, domainName, made);
            // The id is free but its DN is taken by something that is not a group of the domain.
            if (!ref) return reportFailure(oxstatus::kObjectExists, std::string("cn=") + group + ",o=" + domainName);
            if (made) remade += std::string(remade.empty() ? "" : ", ") + group;
            store->addMember(*ref, *id);
        }
        tx.commit();
    } catch (const StoreError& e) {
        return reportFailure(e.status(), e.what());
    }
    std::string list;
    for (const char* g : groups) list += std::string(list.empty() ? "" : ", ") + g;
    const bool secure = storePath != domain.dir.store();
    domain.log.write("adduser user=%s groups=%s%s%s%s%s", user.c_str(), list.empty() ? "-" : list.c_str(),
                     secure ? " domain=" : "", secure ? domainName.c_str() : "", remade.empty() ? "" : " remade=",
                     remade.c_str());
    std::printf("oxmgrd: user \"%s\" added%s%s%s%s\n", user.c_str(), list.empty() ? "" : " to ", list.c_str(),
                remade.empty() ? "" : "; made the missing group ", remade.c_str());
    return 0;
}

}  // namespace oxmgrd

// `oxmgrd store copy`: copies every store of a data directory (the management store and each
// secure domain's) to the other backend, compares each copy with its source table by table, and
// with --use points the configuration at the copy. The source is left as it was, so a domain can
// be moved back the same way. The data directory's lock is held throughout: no server of this
// directory writes while it runs (other instances over a shared database must be stopped too).
#include "oxmgrd/domain/domain_files.h"
#include "oxmgrd/domain/domain_stores.h"
#include "oxmgrd/serve/service.h"
#include "oxmgrd/store/store.h"
#include "oxmgrd/store/store_copy.h"
#include "oxmgrd/store/store_location.h"
#include "oxmgrd/tool/cli.h"
#include "runtime/svc/statuses.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace oxmgrd {

namespace {

struct StorePair {
    std::string label;  // "management store", "domain NAME"
    std::string from, to;
};

// Every store of the directory, where it is and where its copy goes.
std::vector<StorePair> storesOf(const DataDir& from, const DataDir& to) {
    std::vector<StorePair> pairs{{"management store", from.store(), to.store()}};
    std::unique_ptr<Store> management = Store::open(from.store(), Store::Mode::Existing);
    Transaction tx(*management, false);
    for (const std::string& name : management->listDomains()) {
        const std::optional<SecureDomain> row = management->findDomain(name);
        const bool named = row && isStoreFileName(row->storeFile);
        const std::string source = named ? from.secureStore(row->storeFile) : std::string();
        const std::string target = named ? to.secureStore(row->storeFile) : std::string();
        if (source.empty() || target.empty())
            throw StoreError(oxstatus::kStoreFailure, "domain " + name + " has no store this server can name");
        pairs.push_back({"domain " + name, source, target});
    }
    return pairs;
}

void discard(const std::string& location) {
    try {
        removeStore(location);
    } catch (const StoreError&) {
        // reported with the failure that led here
    }
}

std::uint32_t copyOne(const StorePair& pair, std::string& detail) {
    try {
        std::unique_ptr<Store> source = Store::open(pair.from, Store::Mode::Existing);
        std::unique_ptr<Store> target = Store::open(pair.to, Store::Mode::Create);
        std::uint64_t rows = 0;
        const std::vector<CopiedTable> tables = copyStore(*source, *target);
        for (const CopiedTable& t : tables) rows += t.rows;
        const std::string difference = compareStores(*source, *target);
        if (!difference.empty()) {
            detail = pair.label + ": the copy differs from its source: " + difference;
            return oxstatus::kStoreFailure;
        }
        std::printf("oxmgrd: %s copied to %s: %zu tables, %llu rows, compared with the source: the same\n",
                    pair.label.c_str(), describeStore(pair.to).c_str(), tables.size(),
                    static_cast<unsigned long long>(rows));
        std::fflush(stdout);
        return 0;
    } catch (const StoreError& e) {
        detail = pair.label + ": " + e.what();
        return e.status();
    }
}

}  // namespace

int runStoreCopy(const Options& o) {
    const std::string to = o.get("to");
    const bool toSqlite = to == "sqlite";
    if (!toSqlite && !isUsableStoreSetting(to))
        return reportUsage("--to: sqlite, or a postgresql:// URI or libpq keyword string without a password "
                           "(give it with --store-password-file or in ~/.pgpass)");
    if (toSqlite && o.has("store-password-file")) return reportUsage("--store-password-file: only with PostgreSQL");

    DomainFiles files(o.get("data"));
    std::string detail;
    if (std::uint32_t status = files.load(detail)) return reportFailure(status, detail);
    InstanceLock lock;
    if (std::uint32_t status = lock.acquire(files.dir.pidFile(), detail))
        return reportFailure(status, status == oxstatus::kAlreadyServing ? "stop the server first (" + detail + ")" : detail);

    ServerConfig target = files.config;
    target.store = toSqlite ? std::string() : to;
    target.storePasswordFile = toSqlite ? std::string() : o.get("store-password-file");
    DataDir targetDir(files.dir.root());
    targetDir.useStore(managementStore(targetDir, target));
    if (targetDir.store() == files.dir.store()) return reportUsage("--to: the domain's store is already there");

    std::vector<StorePair> pairs;
    try {
        pairs = storesOf(files.dir, targetDir);
    } catch (const StoreError& e) {
        return reportFailure(e.status(), e.what());
    }
    // A store there may be the domain as it was before it moved away: never written over.
    try {
        for (const StorePair& p : pairs)
            if (storeExists(p.to)) return reportFailure(oxstatus::kStoreFailure, describeStore(p.to) + " exists: move it aside first");
    } catch (const StoreError& e) {
        return reportFailure(e.status(), e.what());
    }
    if (toSqlite && pairs.size() > 1 && ::mkdir(files.dir.file("domains").c_str(), 0700) != 0 && errno != EEXIST)
        return reportFailure(oxstatus::kFileNotWritten, files.dir.file("domains"));

    // Every target was found missing, so whatever a failed run leaves at one is its own making.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (std::uint32_t status = copyOne(pairs[i], detail)) {
            for (std::size_t j = 0; j <= i; ++j) discard(pairs[j].to);
            return reportFailure(status, detail);
        }
    }

    files.log.write("store copy from=\"%s\" to=\"%s\" stores=%zu use=%s", describeStore(files.dir.store()).c_str(),
                    describeStore(targetDir.store()).c_str(), pairs.size(), o.flag("use") ? "yes" : "no");
    if (o.flag("use")) {
        if (std::uint32_t status = setServerStore(files.dir.config(), target.store, target.storePasswordFile))
            return reportFailure(status, files.dir.config());
        std::printf("oxmgrd: %s now names the copy; the next start serves from it\n", files.dir.config().c_str());
    } else {
        std::printf("oxmgrd: the server still serves from %s; to serve from the copy, set in %s:\n%s\n",
                    describeStore(files.dir.store()).c_str(), files.dir.config().c_str(),
                    toSqlite ? "  (remove store and store-password-file)"
                             : ("  store = " + target.store +
                                (target.storePasswordFile.empty() ? "" : "\n  store-password-file = " + target.storePasswordFile))
                                   .c_str());
    }
    return 0;
}

}  // namespace oxmgrd

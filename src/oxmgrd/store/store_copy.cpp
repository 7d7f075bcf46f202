#include "oxmgrd/store/store_copy.h"

#include "oxmgrd/store/store_tables.h"
#include "runtime/svc/statuses.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <set>

namespace oxmgrd {

namespace {

// Every table of a store, in an order where a row comes after the rows it refers to.
struct Table {
    const char* name;
    const char* orderBy;  // where rows of the table refer to each other
};
constexpr Table kTables[] = {
    {"settings", ""},
    {"principals", ""},
    {"groups", ""},
    {"memberships", ""},
    {"user_policy", ""},
    {"acls", ""},
    {"action_groups", ""},
    {"actions", ""},
    {"acl_entries", ""},
    {"acl_grants", ""},
    {"acl_attributes", ""},
    {"pops", ""},
    {"pop_networks", ""},
    {"pop_attributes", ""},
    {"authz_rules", ""},
    // A parent's name is a prefix of its children's, so shorter names come first.
    {"objects", "length(name), id"},
    {"object_attributes", ""},
    {"sso_resources", ""},
    {"sso_group_members", ""},
    {"sso_credentials", ""},
    {"servers", ""},
    {"domains", ""},
    {"audit_records", ""},
    // Last, so that it is cleared first and the rows before it, whose triggers raise it, find
    // nothing to raise: the copy keeps the source's value.
    {"policy_generation", ""},
};

[[noreturn]] void refuse(const std::string& what) { throw StoreError(oxstatus::kStoreFailure, "store copy: " + what); }

// The tables must be the ones listed above: one that is not would not be copied.
void checkTables(Store& store, const char* which) {
    std::set<std::string> expected;
    for (const Table& t : kTables) expected.insert(t.name);
    const std::vector<std::string> names = store.tables().names();
    const std::set<std::string> present(names.begin(), names.end());
    for (const std::string& name : present)
        if (!expected.count(name)) refuse(std::string("the ") + which + " store has a table the copy does not know: " + name);
    for (const std::string& name : expected)
        if (!present.count(name)) refuse(std::string("the ") + which + " store has no table " + name);
}

std::vector<std::string> sharedColumns(Store& from, Store& to, const std::string& table) {
    std::vector<std::string> a = from.tables().columns(table), b = to.tables().columns(table);
    std::vector<std::string> sortedA = a;
    std::sort(sortedA.begin(), sortedA.end());
    std::sort(b.begin(), b.end());
    if (sortedA != b) refuse("the columns of table " + table + " differ between the two stores");
    return a;
}

using RowDigest = std::array<unsigned char, 32>;

RowDigest digest(const TableRow& row) {
    std::string bytes;
    for (const std::optional<std::string>& v : row) {
        if (!v) {
            bytes.push_back('\xff');
            continue;
        }
        const std::uint32_t n = static_cast<std::uint32_t>(v->size());
        bytes.push_back('\x01');
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((n >> shift) & 0xff));
        bytes += *v;
    }
    RowDigest out{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) != 1)
        refuse("no SHA-256 to compare rows with");
    return out;
}

std::vector<RowDigest> rowDigests(Store& store, const std::string& table, const std::vector<std::string>& columns) {
    std::vector<RowDigest> out;
    store.tables().read(table, columns, "", [&](const TableRow& row) { out.push_back(digest(row)); });
    std::sort(out.begin(), out.end());
    return out;
}

// Ends the snapshot transaction however the work ends.
struct Snapshot {
    explicit Snapshot(Store& s) : store(s) { store.tables().beginSnapshot(); }
    ~Snapshot() { store.rollback(); }
    Store& store;
};

}  // namespace

std::vector<CopiedTable> copyStore(Store& from, Store& to) {
    Snapshot snapshot(from);
    checkTables(from, "source");
    checkTables(to, "target");
    Transaction tx(to, true);
    for (auto t = std::rbegin(kTables); t != std::rend(kTables); ++t) to.tables().clear(t->name);
    std::vector<CopiedTable> copied;
    for (const Table& t : kTables) {
        const std::vector<std::string> columns = sharedColumns(from, to, t.name);
        CopiedTable c{t.name, 0};
        from.tables().read(t.name, columns, t.orderBy, [&](const TableRow& row) {
            to.tables().insert(t.name, columns, row);
            ++c.rows;
        });
        to.tables().settleIds(t.name);
        copied.push_back(c);
    }
    tx.commit();
    return copied;
}

std::string compareStores(Store& a, Store& b) {
    Snapshot sa(a), sb(b);
    checkTables(a, "source");
    checkTables(b, "target");
    for (const Table& t : kTables) {
        const std::vector<std::string> columns = sharedColumns(a, b, t.name);
        const std::vector<RowDigest> rowsA = rowDigests(a, t.name, columns), rowsB = rowDigests(b, t.name, columns);
        if (rowsA.size() != rowsB.size())
            return std::string("table ") + t.name + ": " + std::to_string(rowsA.size()) + " rows against " +
                   std::to_string(rowsB.size());
        if (rowsA != rowsB) return std::string("table ") + t.name + ": the rows differ";
    }
    return {};
}

}  // namespace oxmgrd

// The extended attributes of ACLs, POPs and protected objects: one table each, values kept in the
// order they were added. Over the backend's dialect D (sql_dialect.h).
#pragma once

#include "oxmgrd/store/records.h"
#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/sql_dialect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oxmgrd::sql {

// The statements of one attribute table.
template <class D, SqlText Table>
struct AttributeTable {
    // GROUP BY folds all values of one name into a single row, and ordering by the MIN of the
    // dialect's row-order expression puts each name where its earliest value was added. For
    // example, values added as (color, a), (size, b), (color, c) list the names as color, size:
    // adding c does not move color.
    static constexpr auto kNames =
        "SELECT name FROM " + Table + " WHERE owner_ref = $1 GROUP BY name ORDER BY MIN(" + D::kRowOrder + ")";
    static constexpr auto kValues =
        "SELECT value FROM " + Table + " WHERE owner_ref = $1 AND name = $2 ORDER BY " + D::kRowOrder;
    // The dialect's insert-or-ignore prefix and on-conflict suffix turn a row the table rejects as
    // a conflict into a no-op instead of an error. addAttributeValue reads that no-op as false.
    static constexpr auto kInsert =
        D::kInsertOrIgnore + Table + " (owner_ref, name, value) VALUES ($1, $2, $3)" + D::kOnConflictIgnore;
    static constexpr auto kRemoveName = "DELETE FROM " + Table + " WHERE owner_ref = $1 AND name = $2";
    static constexpr auto kRemoveValue = "DELETE FROM " + Table + " WHERE owner_ref = $1 AND name = $2 AND value = $3";
};

// Plain pointers into the static constexpr texts of one AttributeTable instantiation. Those texts
// have static storage, so the pointers stay usable for the whole run.
struct AttributeSql {
    const char* names;
    const char* values;
    const char* insert;
    const char* removeName;
    const char* removeValue;
};

template <class T>
constexpr AttributeSql attributeSqlOf() {
    return {T::kNames.c_str(), T::kValues.c_str(), T::kInsert.c_str(), T::kRemoveName.c_str(),
            T::kRemoveValue.c_str()};
}

// The owner's table: a choice among fixed texts, never text built from input.
template <class D>
const AttributeSql& attributeSql(AttributeOwner owner) {
    // Function-local constexpr statics give one set per dialect, built at compile time with no
    // work per call. The last branch sends any owner that is neither Acl nor Pop to the object
    // table.
    static constexpr AttributeSql kAcl = attributeSqlOf<AttributeTable<D, "acl_attributes">>();
    static constexpr AttributeSql kPop = attributeSqlOf<AttributeTable<D, "pop_attributes">>();
    static constexpr AttributeSql kObject = attributeSqlOf<AttributeTable<D, "object_attributes">>();
    return owner == AttributeOwner::Acl ? kAcl : owner == AttributeOwner::Pop ? kPop : kObject;
}

// Attribute names in the order they were first added.
template <class D>
std::vector<std::string> attributeNames(typename D::Db& db, AttributeOwner owner, std::int64_t ownerRef) {
    // Only the owner is bound; the names of every attribute of that owner come back in
    // first-addition order.
    auto q = db.prepare(attributeSql<D>(owner).names);
    q.bind(1, ownerRef);
    return column(q);
}

template <class D>
std::vector<std::string> attributeValues(typename D::Db& db, AttributeOwner owner, std::int64_t ownerRef,
                                         const std::string& name) {
    auto q = db.prepare(attributeSql<D>(owner).values);
    q.bind(1, ownerRef).bind(2, name);
    return column(q);
}

// False when the value was there already.
template <class D>
bool addAttributeValue(typename D::Db& db, AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                       const std::string& value) {
    // The change count of this run is 1 for a newly stored value and 0 when the conflict clause
    // skipped the insert.
    db.prepare(attributeSql<D>(owner).insert).bind(1, ownerRef).bind(2, name).bind(3, value).run();
    return db.changes() > 0;
}

template <class D>
bool deleteAttribute(typename D::Db& db, AttributeOwner owner, std::int64_t ownerRef, const std::string& name) {
    // Removes every value under the name at once; false when the owner had no value under that
    // name.
    db.prepare(attributeSql<D>(owner).removeName).bind(1, ownerRef).bind(2, name).run();
    return db.changes() > 0;
}

template <class D>
bool deleteAttributeValue(typename D::Db& db, AttributeOwner owner, std::int64_t ownerRef, const std::string& name,
                          const std::string& value) {
    // The match is exact on owner, name and value, so only that one value goes and the name's
    // other values stay.
    db.prepare(attributeSql<D>(owner).removeValue).bind(1, ownerRef).bind(2, name).bind(3, value).run();
    return db.changes() > 0;
}

}  // namespace oxmgrd::sql

// Which backend a store location names.
#include "oxmgrd/store/sqlite/sqlite_store.h"
#include "oxmgrd/store/store.h"

namespace oxmgrd {

std::unique_ptr<Store> Store::open(const std::string& location, Mode mode) {
    return sqlite::SqliteStore::open(location, mode);
}

StoreHealth inspectStore(const std::string& location) { return sqlite::inspect(location); }

}  // namespace oxmgrd

#include "oxmgrd/domain/data_dir.h"

#include "oxmgrd/store/store_location.h"

namespace oxmgrd {

namespace {

// The random part of a store name "NAME.HEX.db" (the name itself may hold dots), lower case;
// empty when there is none.
std::string randomPart(const std::string& storeFile) {
    if (!storeFile.ends_with(".db")) return {};
    const std::string stem = storeFile.substr(0, storeFile.size() - 3);
    const std::size_t dot = stem.rfind('.');
    if (dot == std::string::npos) return {};
    const std::string hex = stem.substr(dot + 1);
    if (hex.size() != 16) return {};
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
    return hex;
}

}  // namespace

// On PostgreSQL a secure domain's store is a schema beside the management store's, named by the
// random part alone: the domain's name may hold characters a schema name may not.
std::string DataDir::secureStore(const std::string& storeFile) const {
    if (!isPostgresStore(store())) return file("domains") + "/" + storeFile;
    const std::string hex = randomPart(storeFile);
    return hex.empty() ? std::string() : storeBeside(store(), "domain_" + hex);
}

std::string DataDir::keptStore(const std::string& storeFile) const {
    if (!isPostgresStore(store())) return file("domains") + "/deleted/" + storeFile;
    const std::string hex = randomPart(storeFile);
    return hex.empty() ? std::string() : storeBeside(store(), "deleted_" + hex);
}

bool isValidName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-' || c == '@';
        if (!ok) return false;
    }
    return true;
}

}  // namespace oxmgrd

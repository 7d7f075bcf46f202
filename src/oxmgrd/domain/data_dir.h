// The files of a data directory (made by `oxmgrd init`, docs/oxmgrd.md). Their names are fixed:
// nothing a client sends ever takes part in a path.
#pragma once

#include <string>

namespace oxmgrd {

class DataDir {
public:
    explicit DataDir(std::string root) : root_(std::move(root)) {}

    const std::string& root() const { return root_; }
    std::string file(const char* name) const { return root_ + "/" + name; }

    std::string config() const { return file("oxmgrd.conf"); }
    // The management store: store.db, or the one useStore named.
    std::string store() const { return store_.empty() ? file("store.db") : store_; }
    // A secure domain's store, by the name the management store recorded for it (made by the
    // server: "NAME.HEX.db"), and where it goes when its domain is deleted with its data kept.
    // Empty when storeFile is not such a name.
    std::string secureStore(const std::string& storeFile) const;
    std::string keptStore(const std::string& storeFile) const;
    // The configuration's store setting (server_config.h): the management store's location.
    void useStore(std::string location) { store_ = std::move(location); }
    std::string masterKey() const { return file("master.key"); }
    std::string caKdb() const { return file("ca.kdb"); }
    std::string serverKdb() const { return file("server.kdb"); }
    std::string portFile() const { return file("oxmgrd.port"); }
    std::string pidFile() const { return file("oxmgrd.pid"); }
    std::string clientDir() const { return file("client"); }
    std::string clientRvConf() const { return clientDir() + "/rv.conf"; }
    // loginId has been checked to be a safe file name (isValidName).
    std::string clientKdb(const std::string& loginId) const { return clientDir() + "/" + loginId + ".kdb"; }
    // A relative name from the configuration is taken within the data directory.
    std::string resolve(const std::string& name) const { return !name.empty() && name[0] == '/' ? name : root_ + "/" + name; }

private:
    std::string root_;
    std::string store_;
};

// Names that become file names, DN parts and configuration values: 1 to 64 of [A-Za-z0-9._-@],
// not starting with '.' or '-'.
bool isValidName(const std::string& name);

}  // namespace oxmgrd

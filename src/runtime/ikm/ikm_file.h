// A key database being built or changed by a configuration program: create it, make a
// certificate request for a new key, store the CA's certificate and receive the signed one,
// import or delete keys, then close (save) it. Every failure throws IkmError naming the call.
//
// The key of an open request is kept in the object until its certificate is received: a request
// lives for one configuration step, and a key never leaves the process unencrypted.
#pragma once

#include "runtime/ikm/cert_request.h"
#include "runtime/ikm/ikm_error.h"
#include "runtime/ikm/keydb.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oxikm {

class IkmFile {
public:
    // A new, empty key database with a fresh random password and its stash. The password's life
    // (days, 1..7300) is kept with the object for the caller to record; the file itself does
    // not expire. Throws IkmError("create") when the file exists or cannot be written.
    static IkmFile create(const std::string& kdbPath, int passwordLifeDays);
    // An existing database, opened with its stash. Throws IkmError("open").
    static IkmFile open(const std::string& kdbPath);

    // A new key and its DER request under dn; the key waits for receiveCert under label.
    std::vector<std::uint8_t> getCertReq(const std::string& label, const DistinguishedName& dn);
    // A trusted certificate (DER) under label, replacing one of that label.
    void storeCACert(const std::string& label, const std::vector<std::uint8_t>& der);
    // The signed certificate (DER) for the open request: it must be for the request's key and
    // issued by a certificate the database trusts. It becomes the database's personal key.
    void receiveCert(const std::vector<std::uint8_t>& der);
    // The personal key and certificate of another key database (opened with its stash), under
    // label.
    void importKey(const std::string& otherKdbPath, const std::string& label);
    // Removes the trusted certificate or the personal key of that label; throws when none has it.
    void deleteKey(const std::string& label);
    // Writes the database and its stash.
    void close();

    const KeyDatabase& db() const { return db_; }
    const std::string& path() const { return path_; }
    int passwordLifeDays() const { return passwordLifeDays_; }

private:
    IkmFile() = default;

    std::string path_;
    std::string password_;  // wiped when the object goes
    int passwordLifeDays_ = 0;
    KeyDatabase db_;
    KeyPtr pendingKey_;
    std::string pendingLabel_;

public:
    IkmFile(IkmFile&&) noexcept;
    IkmFile& operator=(IkmFile&&) = delete;
    ~IkmFile();
};

// A random password for an account or a key database: 32 letters and digits, at least four of
// each, no character more than twice. Throws IkmError("genpass") when no random bytes can be had.
std::string genpass();

}  // namespace oxikm

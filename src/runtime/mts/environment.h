// The client configuration (rv.conf): which management server to reach, with which key database,
// for which domains, and the transport's time-outs. A stanza file:
//
//   [manager]
//   master-host = localhost
//   master-port = 7135
//   management-domain = Default
//   local-domain = Default
//   [ssl]
//   ssl-keyfile = /opt/Ravelin/keytabs/client.kdb
//   ssl-keyfile-stash = /opt/Ravelin/keytabs/client.sth
//   [transport]
//   # seconds
//   connect-timeout = 10
//   read-timeout = 60
//   # bytes
//   max-message-size = 67108864
//
// Comments take whole lines: a '#' after a value is part of the value. Numbers are decimal and
// must lie within master-port 1..65535, connect-timeout 1..3600, read-timeout 1..86400,
// max-message-size 1024..1073741824; master-host may not be empty. Key file names under
// "/opt/Ravelin" are mapped to this installation (rv_get_path). Without ssl-keyfile-stash the
// stash is the key database's name with ".sth" (oxikm::stashFileFor).
#pragma once

#include <cstdint>
#include <string>

class MTSEnvironment {
public:
    // Reads the file; 0 on success, else a status (docs/status-codes.md): kClientConfigUnreadable,
    // kClientConfigNotStanza, or kClientConfigValueInvalid for a value out of range. Values not in
    // the file keep their defaults; a failed load changes nothing.
    std::uint32_t load(const char* path);

    const std::string& getServer() const { return server_; }
    void setServer(const char* host) { server_ = host ? host : ""; }
    std::uint32_t getServerPort() const { return port_; }
    void setServerPort(std::uint32_t port) { port_ = port; }
    const std::string& getKeyringFile() const { return keyringFile_; }
    void setKeyringFile(const char* path) { keyringFile_ = path ? path : ""; }
    const std::string& getKeyringStashFile() const { return keyringStash_; }
    void setKeyringStashFile(const char* path) { keyringStash_ = path ? path : ""; }
    const std::string& getMgmtDomainName() const { return mgmtDomain_; }
    void setMgmtDomainName(const char* name) { mgmtDomain_ = name ? name : ""; }
    const std::string& getLocalDomainName() const { return localDomain_; }
    void setLocalDomainName(const char* name) { localDomain_ = name ? name : ""; }

    int getConnectTimeout() const { return connectTimeoutSec_; }
    void setConnectTimeout(int seconds) { connectTimeoutSec_ = seconds; }
    int getReadTimeout() const { return readTimeoutSec_; }
    void setReadTimeout(int seconds) { readTimeoutSec_ = seconds; }
    std::uint32_t getMaxMessageSize() const { return maxMessage_; }

private:
    std::string server_ = "localhost";
    std::uint32_t port_ = 7135;
    std::string keyringFile_;
    std::string keyringStash_;
    std::string mgmtDomain_;
    std::string localDomain_;
    int connectTimeoutSec_ = 10;
    int readTimeoutSec_ = 60;
    std::uint32_t maxMessage_ = 64u << 20;
};

// The management server a replica follows, as a configured server's stanza file names it (the
// entries configuration writes: [manager] master-host and master-port, [ssl] ssl-keyfile,
// ssl-keyfile-stash and ssl-local-domain, [aznapi-configuration] rv-user-name and its protected
// rv-user-pwd), and the two requests a replica sends it.
#pragma once

#include "runtime/zutil/secret.h"
#include "runtime/zutil/stanza_settings.h"

#include <cstdint>
#include <memory>
#include <string>

class MTSClient;
class MTSEnvironment;

namespace oxreplica {

struct UpstreamConfig {
    std::string host;
    std::uint32_t port = 7135;
    std::string keyFile, stashFile;
    std::string domain;
    std::string userId;
    oxrt::SecretString password;
};

// Reads the settings of a configured server's file into out: 0, or kDecisionConfigInvalid with
// the key at fault in why.
std::uint32_t readUpstreamConfig(const StanzaSettings& file, UpstreamConfig& out, std::string& why);

// What the management server sent.
struct PolicyAnswer {
    enum class Format { Current, Snapshot, Changes } format = Format::Current;
    std::string data;  // the encoded rows or changes
};

// One logged-in connection to the management server as the configured server's account.
class Upstream {
public:
    // waitSeconds: how long a changes request may wait on the server for a newer generation.
    Upstream(const UpstreamConfig& config, int waitSeconds);
    ~Upstream();
    Upstream(const Upstream&) = delete;
    Upstream& operator=(const Upstream&) = delete;

    // 0 or a transport, bind or command status; a transport failure drops the connection, and
    // the next request connects again. why: the transport's account of a failed connection.
    std::uint32_t snapshot(PolicyAnswer& out, std::string& why);
    std::uint32_t changesSince(std::int64_t generation, PolicyAnswer& out, std::string& why);
    void disconnect();
    // The SHA-256 of the management server's certificate (hex) as last connected; empty before.
    const std::string& serverFingerprint() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace oxreplica

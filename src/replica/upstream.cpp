/*
 * Connects a replica to the management server and issues its two policy requests.
 * readUpstreamConfig fills UpstreamConfig from the stanza file. Impl configures one MTS client
 * from it, binds on the first request and again after a failed bind or call, and sends each
 * NamesCmd to the administration service. It then decodes the NamesResponse and turns its format
 * and data attributes into a PolicyAnswer. snapshot asks for the whole policy, while changesSince
 * also sends the held generation and how long the server may wait.
 */
#include "replica/upstream.h"

#include "runtime/mts/buffer.h"
#include "runtime/mts/client.h"
#include "runtime/mts/environment.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"
#include "runtime/names/rvobject_impl.h"
#include "runtime/svc/statuses.h"
#include "wire/catalog_names.h"


namespace oxreplica {

namespace {

// The administration service's buffer id, as every client of the management server sends it.
const MTSBufferID& adminService() {
    // Built once, on first use, and shared by every request.
    static const MTSBufferID id(517, 1536, 0);
    return id;
}

// Hands the client the configured account when it asks during binding; it always returns 0 and
// keeps only a reference, so the config must outlive it.
class AccountInfo : public MTSAuthnInfo {
public:
    explicit AccountInfo(const UpstreamConfig& c) : c_(c) {}
    std::uint32_t getAuthnInfo(const MTSClient&, ZUTF8String_6_0& userid, ZUTF8String_6_0& password,
                               ZUTF8String_6_0& domain) override {
        userid = ZUTF8String_6_0(c_.userId.c_str());
        password = ZUTF8String_6_0(c_.password.text().c_str());
        domain = ZUTF8String_6_0(c_.domain.c_str());
        return 0;
    }

private:
    const UpstreamConfig& c_;
};

}  // namespace

// Each required key is checked in table order, and the first one missing stops with
// kDecisionConfigInvalid, why coming from the settings reader.
std::uint32_t readUpstreamConfig(const StanzaSettings& file, UpstreamConfig& out, std::string& why) {
    std::string port;
    const struct {
        const char* stanza;
        const char* key;
        std::string* into;
    } required[] = {{"manager", "master-host", &out.host},
                    {"manager", "master-port", &port},
                    {"ssl", "ssl-keyfile", &out.keyFile},
                    {"ssl", "ssl-local-domain", &out.domain},
                    {"aznapi-configuration", "rv-user-name", &out.userId},
                    {"aznapi-configuration", "rv-user-pwd", &out.password.text()}};
    for (const auto& r : required)
        if (!file.required(r.stanza, r.key, *r.into, why)) return oxstatus::kDecisionConfigInvalid;
    long number = 0;
    // master-port was read above as text only to prove it present; here it must be a number in
    // 1..65535, so 0 or 70000 is refused.
    if (!file.number("manager", "master-port", 1, 65535, number, why)) return oxstatus::kDecisionConfigInvalid;
    out.port = static_cast<std::uint32_t>(number);
    // keyFile is replaced by the path form of the same entry; the stash file is not among the
    // required keys.
    out.keyFile = file.path("ssl", "ssl-keyfile");
    out.stashFile = file.path("ssl", "ssl-keyfile-stash");
    return 0;
}

struct Upstream::Impl {
    const UpstreamConfig& config;
    AccountInfo info;
    MTSEnvironment env;
    std::unique_ptr<MTSClient> client;
    bool bound = false;
    int waitSeconds;

    Impl(const UpstreamConfig& c, int wait) : config(c), info(c), waitSeconds(wait) {
        env.setServer(c.host.c_str());
        env.setServerPort(c.port);
        env.setKeyringFile(c.keyFile.c_str());
        env.setKeyringStashFile(c.stashFile.c_str());
        env.setLocalDomainName(c.domain.c_str());
        // A changes request may be held by the server for its wait.
        env.setReadTimeout(wait + 30);
        // The read timeout set above adds 30 seconds to the wait: with a wait of 10 the client
        // gives up after 40.
        client = std::make_unique<MTSClient>(env, MTS_AUTHN_PASSWORD, &info, 0, c.host.c_str(), c.port, 0, 0);
    }

    std::uint32_t send(NamesCmd& cmd, PolicyAnswer& out, std::string& why) {
        // Binds lazily; after a failed bind the client is unbound and bound stays false, so the
        // next request tries again from the start.
        if (!bound) {
            if (std::uint32_t status = client->bindToServer()) {
                why = client->lastFailure();
                client->unbind();
                return status;
            }
            bound = true;
        }
        std::vector<std::uint8_t> bytes;
        std::uint32_t status = 0;
        if (!cmd.encode(bytes, status)) return status;
        MTSBuffer request(adminService(), 0, nullptr);
        // No copy: bytes lives until send returns, past the call that reads it.
        request.setBufferNoCopy(bytes.data(), bytes.size());
        MTSBuffer reply;
        // A failed call drops the connection, so the next request binds again.
        if ((status = client->call(request, reply)) != 0) {
            why = client->lastFailure();
            client->unbind();
            bound = false;
            return status;
        }
        NamesResponse response;
        if (!response.decode(reply.getBuffer(), reply.getLength(), status)) return status;
        if (!response.isOk()) {
            why = "refused by the management server";
            const std::uint32_t first = response.firstStatus();
            // A refusal carrying no status of its own still returns nonzero.
            return first ? first : oxstatus::kEmptyReply;
        }
        const RVObject& payload = response.payload();
        const std::string format = payload.getStringValue(oxattr::kPolicyFormat).str();
        // An unknown format first maps to Current but is refused with kDecodeInvalid below, so the
        // caller never acts on it.
        out.format = format == "snapshot"  ? PolicyAnswer::Format::Snapshot
                     : format == "changes" ? PolicyAnswer::Format::Changes
                                           : PolicyAnswer::Format::Current;
        const auto* data = payload.impl().main.find(oxattr::kPolicyData);
        // The first string value, or empty when the attribute is absent, not a string or has no
        // values.
        out.data = data && data->kind == RVObject::Kind::String && data->count() > 0 ? data->strings().front()
                                                                                     : std::string();
        if (format != "snapshot" && format != "changes" && format != "current") {
            why = "unknown policy format \"" + format + "\"";
            return oxstatus::kDecodeInvalid;
        }
        return 0;
    }
};

Upstream::Upstream(const UpstreamConfig& config, int waitSeconds)
    : impl_(std::make_unique<Impl>(config, waitSeconds)) {}

Upstream::~Upstream() { disconnect(); }

std::uint32_t Upstream::snapshot(PolicyAnswer& out, std::string& why) {
    NamesCmd cmd(oxcmd::kPolicySnapshot);
    return impl_->send(cmd, out, why);
}

std::uint32_t Upstream::changesSince(std::int64_t generation, PolicyAnswer& out, std::string& why) {
    NamesCmd cmd(oxcmd::kPolicyChanges);
    cmd.payload().addStringValue(oxattr::kGeneration, std::to_string(generation).c_str());
    cmd.payload().addIntegerValue(oxattr::kWait, static_cast<std::uint32_t>(impl_->waitSeconds));
    return impl_->send(cmd, out, why);
}

const std::string& Upstream::serverFingerprint() const { return impl_->client->serverFingerprint(); }

void Upstream::disconnect() {
    // Unbinds only a bound client, so a second call, such as the destructor's after an explicit
    // one, does nothing.
    if (impl_->bound) impl_->client->unbind();
    impl_->bound = false;
}

}  // namespace oxreplica

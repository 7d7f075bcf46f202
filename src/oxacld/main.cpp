// oxacld, the authorization server: holds a replica of its domain's policy, kept current by the
// management server, and answers applications' decisions over mutually authenticated TLS
// (docs/oxacld.md). `oxacld serve --config FILE` runs it until SIGTERM or SIGINT.
#include "oxacld/acld_config.h"
#include "oxacld/decide_session.h"
#include "oxacld/decider.h"
#include "replica/follower.h"
#include "replica/policy_replica.h"
#include "runtime/mts/server.h"
#include "runtime/mts/stop_on_signal.h"
#include "runtime/svc/catalog.h"
#include "runtime/svc/statuses.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: oxacld serve --config FILE [--port PORT]\n"
    "       oxacld --version\n"
    "FILE is the configuration file `oxadmin config configure` wrote for this server (oxacld.conf).\n"
    "--port overrides its [ssl] ssl-listening-port (0: a free port, reported on standard output).\n";

// Prints why with the status and its catalogue message, and gives exit status 1.
int fail(std::uint32_t status, const std::string& why) {
    std::fprintf(stderr, "oxacld: %s (0x%08X: %s)\n", why.c_str(), status, ox_i18n_msg_utf8(status).c_str());
    return 1;
}

int serve(const std::string& file, const char* port) {
    oxacld::Config config;
    std::string why;
    if (std::uint32_t status = oxacld::readConfig(file, config, why)) return fail(status, why);
    if (port) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(port, &end, 10);
        // Rejects an empty value, trailing characters, or a value above 65535. "0" is accepted,
        // which asks for a free port.
        if (*port == '\0' || *end != '\0' || value > 65535) return fail(oxstatus::kInvalidArgument, "--port: not a port");
        config.port = static_cast<std::uint16_t>(value);
    }

    // The replica starts empty and the follower fills it. The Decider is given the follower so it
    // can recognise the management server and serve the "replicate" task.
    oxreplica::PolicyReplica replica(config.upstream.domain);
    oxreplica::Follower::Settings settings;
    settings.waitSeconds = config.waitSeconds;
    settings.log = [](const std::string& line) { std::fprintf(stderr, "oxacld: %s\n", line.c_str()); };
    oxreplica::Follower follower(config.upstream, replica, settings);
    oxacld::Decider decider(replica, &follower);

    MTSServerConfig listen;
    listen.bindAddress = config.listenAddress;
    listen.port = config.port;
    listen.keyringFile = config.upstream.keyFile;
    listen.keyringStashFile = config.upstream.stashFile;
    listen.workerThreads = config.workers;
    const std::string domain = config.upstream.domain;
    // Each accepted connection gets its own DecideSession, and all of them share one decider. The
    // lambda captures locals by reference; server is declared after them, so it is destroyed
    // before they are.
    MTSServer server(listen, [&](const MTSPeerInfo& peer) {
        return std::make_unique<oxacld::DecideSession>(decider, peer, domain);
    });
    // Listening starts before following, so a listen failure returns without starting the
    // follower. Batches that arrive before the first snapshot get kReplicaEmpty.
    if (std::uint32_t status = server.start())
        return fail(status, "cannot listen on " + config.listenAddress + ":" + std::to_string(config.port));
    follower.start();
    std::fprintf(stderr, "oxacld: domain %s, following %s:%u as %s\n", domain.c_str(), config.upstream.host.c_str(),
                 static_cast<unsigned>(config.upstream.port), config.upstream.userId.c_str());
    // server.port() is the port actually bound, which differs when --port 0 was given. stdout is
    // flushed so a reader on a pipe sees the line at once.
    std::printf("oxacld: listening on %s:%u\n", config.listenAddress.c_str(), static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    {
        // The stopper exists only while run() does. The follower is stopped only after the server
        // has stopped.
        StopOnSignal stopper(server);
        server.run();
    }
    follower.stop();
    std::fprintf(stderr, "oxacld: stopped\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::umask(077);
    oxmsg_init("oxacld");
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("oxacld %s\n", OXACLD_VERSION);
        return 0;
    }
    // Only "serve --config FILE" is accepted, optionally followed by "--port PORT", in exactly
    // that order.
    if ((argc == 4 || (argc == 6 && std::strcmp(argv[4], "--port") == 0)) && std::strcmp(argv[1], "serve") == 0 &&
        std::strcmp(argv[2], "--config") == 0)
        return serve(argv[3], argc == 6 ? argv[5] : nullptr);
    std::fputs(kUsage, stderr);
    return 2;
}

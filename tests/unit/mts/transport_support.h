// The loopback fixture of the transport tests: a domain's keys in a private directory, an echo
// session handler that logs what reaches it, a server running on its own thread, and clients.
#pragma once

#include "runtime/mts/client.h"
#include "runtime/mts/environment.h"
#include "runtime/mts/server.h"
#include "unit/ikm/test_pki.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace transport_test {

using namespace std::chrono_literals;
using testpki::writeKdb;

constexpr std::uint32_t kBindRefused = 0x1354A420u;

// Key databases of one domain, and of strangers to it; made once per test program.
struct Pki {
    testpki::TempDir dir;
    testpki::Ca ca{"Ravelin CA"};
    testpki::Ca rogue{"Rogue CA"};
    std::string server = writeKdb(dir, "server", "RV Server", ca.issue(testpki::serverRequest()), ca.id.cert.get());
    std::string client = writeKdb(dir, "client", "RV Client", ca.issue(testpki::clientRequest()), ca.id.cert.get());
    // A client certificate from another CA, in a database that trusts the domain's CA.
    std::string rogueClient =
        writeKdb(dir, "rogue", "RV Client", rogue.issue(testpki::clientRequest()), ca.id.cert.get());
    // A client of another domain altogether: it trusts only its own CA.
    std::string strangerClient =
        writeKdb(dir, "stranger", "RV Client", rogue.issue(testpki::clientRequest()), rogue.id.cert.get());
    // A server of the domain whose certificate names another host.
    std::string misnamedServer = writeKdb(dir, "misnamed", "RV Server",
                                          ca.issue(testpki::serverRequest({"other.invalid"}, {"127.0.0.2"})),
                                          ca.id.cert.get());
    std::string noCaServer = writeKdb(dir, "noca", "RV Server", ca.issue(testpki::serverRequest()), nullptr);
};

inline Pki& pki() {
    static Pki keys;
    return keys;
}

// What reached the handlers, in order.
class Log {
public:
    void add(std::string event) {
        std::lock_guard<std::mutex> g(mu_);
        events_.push_back(std::move(event));
    }
    bool has(const std::string& event) const {
        std::lock_guard<std::mutex> g(mu_);
        return std::find(events_.begin(), events_.end(), event) != events_.end();
    }
    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> g(mu_);
        return events_;
    }

private:
    mutable std::mutex mu_;
    std::vector<std::string> events_;
};

inline std::string text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }
inline std::vector<std::uint8_t> bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// Accepts alice/s3cret. A call answers "echo:<request>"; "size:N" answers N bytes; "boom" throws.
class EchoHandler : public MTSSessionHandler {
public:
    explicit EchoHandler(Log& log) : log_(log) {}
    std::uint32_t bind(int method, const std::string& userid, const std::string& password,
                       const std::string& domain) override {
        log_.add("bind " + userid + "@" + domain + " method " + std::to_string(method));
        return userid == "alice" && password == "s3cret" ? 0 : kBindRefused;
    }
    std::uint32_t call(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) override {
        std::string req = text(request);
        log_.add("call");
        if (req == "boom") throw std::runtime_error("handler failed");
        if (req.rfind("size:", 0) == 0)
            reply.assign(std::stoul(req.substr(5)), 'r');
        else
            reply = bytes("echo:" + req);
        return 0;
    }
    std::uint32_t callAsCred(const std::vector<std::uint8_t>& credential, const std::vector<std::uint8_t>& request,
                             std::vector<std::uint8_t>& reply) override {
        reply = bytes("as " + text(credential) + ": " + text(request));
        return 0;
    }
    void unbind() override { log_.add("unbind"); }

private:
    Log& log_;
};

inline MTSServerConfig serverConfig(const std::string& kdb = pki().server) {
    MTSServerConfig config;
    config.keyringFile = kdb;
    config.readTimeoutSec = 5;
    config.workerThreads = 4;
    return config;
}

// An MTSServer running on another thread until stopped or destroyed: echo handlers, or the
// sessions a test's factory makes.
class RunningServer {
public:
    explicit RunningServer(MTSServerConfig config = serverConfig())
        : server_(std::move(config), [this](const MTSPeerInfo& peer) {
              log.add("peer " + peer.certSubject);
              return std::make_unique<EchoHandler>(log);
          }) {}
    RunningServer(MTSServerConfig config, MTSSessionFactory factory) : server_(std::move(config), std::move(factory)) {}
    ~RunningServer() {
        server_.stop();
        if (done_.valid()) done_.wait();
    }

    std::uint32_t start() {
        std::uint32_t status = server_.start();
        if (status == 0) done_ = std::async(std::launch::async, [this] { server_.run(); });
        return status;
    }
    std::uint16_t port() const { return server_.port(); }
    // True when run() has returned within the time given.
    bool stop(std::chrono::milliseconds within = 2000ms) {
        server_.stop();
        return done_.wait_for(within) == std::future_status::ready;
    }

    Log log;

private:
    MTSServer server_;
    std::future<void> done_;
};

class Login : public MTSAuthnInfo {
public:
    Login(std::string user, std::string password) : user_(std::move(user)), password_(std::move(password)) {}
    std::uint32_t getAuthnInfo(const MTSClient&, ZUTF8String_6_0& userid, ZUTF8String_6_0& password,
                               ZUTF8String_6_0& domain) override {
        userid = user_.c_str();
        password = password_.c_str();
        domain = "Default";
        return 0;
    }

private:
    std::string user_, password_;
};

inline Login& alice() {
    static Login login("alice", "s3cret");
    return login;
}

// A client environment with short time-outs; extra rv.conf lines when given.
inline MTSEnvironment clientEnv(const std::string& kdb = pki().client, int readTimeoutSec = 2,
                                const std::string& conf = "") {
    MTSEnvironment env;
    if (!conf.empty()) {
        std::string path = pki().dir.file("rv.conf");
        std::ofstream(path, std::ios::trunc) << conf;
        EXPECT_EQ(env.load(path.c_str()), 0u);
    }
    env.setKeyringFile(kdb.c_str());
    env.setConnectTimeout(2);
    env.setReadTimeout(readTimeoutSec);
    return env;
}

inline std::unique_ptr<MTSClient> makeClient(MTSEnvironment env, std::uint16_t port, MTSAuthnInfo& login = alice(),
                                             const char* host = "127.0.0.1") {
    return std::make_unique<MTSClient>(env, MTS_AUTHN_PASSWORD, &login, 1, host, port, 0, 1);
}

// One call; the reply's bytes as text.
inline std::uint32_t call(MTSClient& client, const std::string& request, std::string& reply) {
    MTSBuffer in(MTSBufferID(517, 1536, 0), request.size(), reinterpret_cast<const std::uint8_t*>(request.data()));
    MTSBuffer out;
    std::uint32_t status = client.call(in, out);
    reply = out.getLength() ? std::string(reinterpret_cast<const char*>(out.getBuffer()), out.getLength()) : "";
    return status;
}

}  // namespace transport_test

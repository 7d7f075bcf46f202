#include "support/bare_tls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace oxbench {

Domain::Domain() {
    ca.key = oxikm::generateKey();
    ca.cert = oxikm::makeCaCert(ca.key.get(), "Ravelin CA", 1);
    server = issue(true);
    client = issue(false);
    std::string tmpl = (std::filesystem::temp_directory_path() / "oxbench.XXXXXX").string();
    // mkdtemp fills in the X's in place and returns null on failure; then dir stays empty and the
    // destructor removes nothing.
    dir = ::mkdtemp(tmpl.data()) ? tmpl : "";
    serverKdb = dir + "/server.kdb";
    clientKdb = dir + "/client.kdb";
    database("RV Server", server).save(serverKdb, oxikm::stashFileFor(serverKdb), oxikm::generatePassword());
    database("RV Client", client).save(clientKdb, oxikm::stashFileFor(clientKdb), oxikm::generatePassword());
}

Domain::~Domain() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

Identity Domain::issue(bool serverSide) const {
    oxikm::CertRequest req;
    req.commonName = serverSide ? "oxmgrd" : "sec_master";
    if (serverSide) req.ipAddresses = {"127.0.0.1"};
    req.serverAuth = serverSide;
    req.clientAuth = !serverSide;
    Identity id;
    id.key = oxikm::generateKey();
    id.cert = oxikm::issueCert(ca.key.get(), ca.cert.get(), id.key.get(), req);
    return id;
}

oxikm::KeyDatabase Domain::database(const std::string& label, const Identity& id) const {
    oxikm::KeyDatabase db;
    // Each count is raised before the same pointer is wrapped in a new owning pointer, so that the
    // database's release of it leaves the object the Domain still holds alive.
    EVP_PKEY_up_ref(id.key.get());
    X509_up_ref(id.cert.get());
    X509_up_ref(ca.cert.get());
    db.setPersonal(label, oxikm::KeyPtr(id.key.get()), oxikm::CertPtr(id.cert.get()));
    db.setTrusted("Ravelin CA", oxikm::CertPtr(ca.cert.get()));
    return db;
}

oxmts::SslCtxPtr Domain::context(bool serverSide) const {
    oxmts::SslCtxPtr ctx;
    oxmts::makeTlsContext(database(serverSide ? "RV Server" : "RV Client", serverSide ? server : client),
                          serverSide ? oxmts::TlsRole::Server : oxmts::TlsRole::Client, ctx);
    // A null context from makeTlsContext is returned unchanged.
    if (ctx) SSL_CTX_set_min_proto_version(ctx.get(), TLS1_3_VERSION);
    return ctx;
}

Domain& domain() {
    static Domain d;
    return d;
}

namespace {
// SSL_read_ex may return fewer bytes than asked, so it loops until all n arrive; any error or
// closed connection gives false, which is how the server's loop ends.
bool readAll(SSL* ssl, std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        std::size_t got = 0;
        if (SSL_read_ex(ssl, p, n, &got) != 1) return false;
        p += got;
        n -= got;
    }
    return true;
}

}  // namespace

void BareTls13PingPong(benchmark::State& state, bool serverInChildProcess) {
    const auto requestBytes = static_cast<std::size_t>(state.range(0));
    const auto replyBytes = static_cast<std::size_t>(state.range(1));
    auto serverCtx = domain().context(true), clientCtx = domain().context(false);
    // The address's port is left zero so the kernel picks a free one; getsockname writes it back
    // into addr, which the client then connects to.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);

    // Serves exactly one connection and answers each full request with one reply, until a read or
    // write fails.
    auto serve = [&] {
        int fd = ::accept(listener, nullptr, nullptr);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        SSL* ssl = SSL_new(serverCtx.get());
        SSL_set_fd(ssl, fd);
        std::vector<std::uint8_t> in(requestBytes), out(replyBytes, 'r');
        std::size_t written = 0;
        if (SSL_accept(ssl) == 1)
            while (readAll(ssl, in.data(), in.size()) && SSL_write_ex(ssl, out.data(), out.size(), &written) == 1) {
            }
        SSL_free(ssl);
        ::close(fd);
    };
    // A server in another process pays what a real server pays: a switch between address spaces.
    pid_t child = -1;
    std::thread server;
    if (serverInChildProcess) {
        // The child runs serve and leaves through _exit, which skips atexit handlers, so the child
        // never destroys the static Domain and removes the directory the parent still uses.
        child = ::fork();
        if (child == 0) {
            serve();
            ::_exit(0);
        }
    } else {
        server = std::thread(serve);
    }

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    SSL* ssl = SSL_new(clientCtx.get());
    SSL_set_fd(ssl, fd);
    // The server certificate must match this IP address, which issue put into it.
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
    if (SSL_connect(ssl) != 1) state.SkipWithError("TLS handshake failed");
    std::vector<std::uint8_t> request(requestBytes, 'q'), reply(replyBytes);
    std::size_t written = 0;
    for (auto _ : state) {
        if (SSL_write_ex(ssl, request.data(), request.size(), &written) != 1 || !readAll(ssl, reply.data(), reply.size())) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    state.counters["round_trips/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(SSL_get_version(ssl));
    // The close notice and the half-close make the server's next read fail, so serve returns; only
    // after that can join or waitpid return.
    SSL_shutdown(ssl);
    ::shutdown(fd, SHUT_WR);
    if (server.joinable()) server.join();
    if (child > 0) ::waitpid(child, nullptr, 0);
    SSL_free(ssl);
    ::close(fd);
    ::close(listener);
}

}  // namespace oxbench

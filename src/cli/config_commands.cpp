// config configure | unconfigure: run on an application server's machine by an administrator.
// configure makes the server's key database in a directory, has the management server register
// the server and sign its certificate, and writes its configuration file; the server then logs
// in with those two files alone. The server's password is made up and kept (protected) in the
// configuration file: it never travels on a command line.
#include "cli.h"

#include <oxadmin/oxadmin.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace oxcli {

namespace {

// The value of a numeric option, or fallback when it is absent; false (reported) when the value
// is not a whole number in [0, max].
bool numberOption(Invocation& in, const char* name, long max, long fallback, int& out) {
    const std::string* text = in.option(name);
    if (!text) {
        out = static_cast<int>(fallback);
        return true;
    }
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text->c_str(), &end, 10);
    if (text->empty() || *end || errno || v < 0 || v > max) {
        in.out.error("config configure: -" + std::string(name) + " takes a number from 0 to " + std::to_string(max));
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// The files are named in the configuration file, which the server reads from wherever it runs:
// relative names are made absolute here.
std::string absolute(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

int configure(Invocation& in) {
    int port = 0, pwdLife = 0, sslTimeout = 0;
    if (!numberOption(in, "port", 65535, 0, port) || !numberOption(in, "pwd-life", 7300, 0, pwdLife) ||
        !numberOption(in, "ssl-timeout", 86400, 0, sslTimeout))
        return kUsage;
    const std::vector<std::string> groups = in.optionValues("group");
    std::vector<const char*> g;
    for (const std::string& s : groups) g.push_back(s.c_str());
    const std::string* description = in.option("description");
    const std::string* applCert = in.option("appl-cert");
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok = oxadmin_cfg_configureserver3(
        in.session.ctx(), absolute(in.arg(0)).c_str(), absolute(in.arg(1)).c_str(), in.arg(2).c_str(),
        in.arg(3).c_str(), in.hasOption("remote") ? 2u : 1u, nullptr, port != 0 ? 1u : 0u, port, in.hasOption("refresh") ? 1u : 0u,
        pwdLife, sslTimeout, applCert ? applCert->c_str() : nullptr, static_cast<unsigned int>(g.size()),
        g.empty() ? nullptr : g.data(), description ? description->c_str() : nullptr, &rsp);
    return done(in, "config configure", ok, rsp);
}

int unconfigure(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "config unconfigure",
                oxadmin_cfg_unconfigureserver(in.session.ctx(), absolute(in.arg(0)).c_str(), in.arg(1).c_str(),
                                              in.arg(2).c_str(), &rsp),
                rsp);
}

const CommandSpec kConfig[] = {
    {"config configure [-port <port>] [-group <group-id>] [-description <text>] [-remote] [-refresh] "
     "[-pwd-life <days>] [-ssl-timeout <seconds>] [-appl-cert <file>] <cfg-file> <kdb-dir> <appl-name> <host-name>",
     "Configures an application server into the domain: makes <kdb-dir>/<appl-name>.kdb and its stash,\n"
     "registers the server (account <appl-name>-<host-name>, joining each -group) with a certificate\n"
     "from the domain CA, and writes <cfg-file> (made when missing) so that the server can log in on\n"
     "its own. -port makes it listen there; -remote for a remote-mode server; -refresh renews its\n"
     "certificate automatically; -pwd-life (default 730 days) and -ssl-timeout (default 7200 s);\n"
     "-appl-cert adds a Base64 certificate to trust. Nothing is left behind when it fails.",
     configure, kNeedsLogin},
    {"config unconfigure <cfg-file> <appl-name> <host-name>",
     "Removes a configured server: the management server forgets it and its account, its key files\n"
     "are deleted and its configuration file's registration entries are blanked (the file stays).",
     unconfigure, kNeedsLogin},
};

}  // namespace

std::span<const CommandSpec> configCommands() { return kConfig; }

}  // namespace oxcli

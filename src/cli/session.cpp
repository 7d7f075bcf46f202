// Logging in and out, and reading the password without ever showing it.
#include "cli.h"

#include "runtime/zutil/secret.h"
#include "runtime/zutil/terminal_password.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace oxcli {

namespace {

// Removes every trailing '\n' and '\r', not just one, so "pw\r\n" becomes "pw"; other trailing
// whitespace stays part of the password.
void stripLineEnd(std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

// "host:port" of the management server a configuration names (the port given overrides it);
// empty when the file cannot be read (the library then reports why).
std::string serverOf(const std::string& config, unsigned int port) {
    // Reads key = value lines with no regard to sections, so a later line wins over an earlier one
    // with the same key. Lines without '=' are skipped. With "master-host = h" and "master-port =
    // 7000", port 0 gives "h:7000" and port 9000 gives "h:9000". With no host it gives "", and so
    // does an unreadable file. A missing master-port with port 0 gives "h:".
    std::ifstream in(config);
    std::string host, configured, line;
    while (in && std::getline(in, line)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        auto trim = [](std::string t) {
            // a is npos only for a blank or all-whitespace string, which trims to "". b also skips
            // '\r', so a file with CRLF line ends still yields clean values.
            const std::size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t\r");
            return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
        };
        const std::string key = trim(line.substr(0, eq));
        if (key == "master-host") host = trim(line.substr(eq + 1));
        if (key == "master-port") configured = trim(line.substr(eq + 1));
    }
    if (host.empty()) return {};
    return host + ":" + (port ? std::to_string(port) : configured);
}

// What to do about a refused login, by its status.
std::string loginHint(oxadmin_response rsp, const LoginOptions& o, const std::string& server) {
    // Only the first entry of the response (index 0) decides the hint. Its message text is copied
    // before it is freed.
    const unsigned int code = oxadmin_response_getcode(rsp, 0);
    char* text = oxadmin_response_getmessage(rsp, 0);
    const std::string message = text ? text : "";
    oxadmin_free(text);
    const std::string at = server.empty() ? "the configured server" : server;
    const std::string config = o.config.empty() ? "the installation's etc/rv.conf" : o.config;
    // Unknown codes return "", and both callers then print no note. For one code the wording also
    // depends on which side's refusal the message names, tested by substring.
    switch (code) {
        case 0x10652080:
        case 0x10652082:
            return "the configuration is " + config + ": give another with -c FILE or OXADMIN_CONFIG";
        case 0x10652090:
            return "nothing answers at " + at + ": is oxmgrd running there (oxmgrd serve --data DIR)? --port N "
                   "overrides the configured port";
        case 0x10652091:
            if (message.find("this client refused") != std::string::npos)
                return "the server at " + at + " has a certificate the CA in this client's key database (" + config +
                       ", [ssl] ssl-keyfile) did not issue, or one that has expired: use the rv.conf and key "
                       "database that this server's 'oxmgrd init' wrote, or check the host and port";
            if (message.find("server refused") != std::string::npos)
                return "the server at " + at + " does not accept this client's certificate (another domain's, or "
                       "expired): use the rv.conf and key database that this server's 'oxmgrd init' wrote";
            return "the TLS handshake with " + at + " failed: this client trusts only servers whose certificate "
                   "the CA in its key database (" + config + ") issued, and the server accepts only client "
                   "certificates of its own domain CA";
        case 0x10652092:
            return "the certificate of " + at + " does not name that host: use the host name the server was "
                   "initialised for in [manager] master-host of " + config;
        case 0x10652093: return at + " did not answer in time";
        case 0x15E40016:
            return "the account " + o.user + " is locked after too many failed logins; an administrator sees until "
                   "when with: oxadmin user show " + o.user + ", and lifts the lock at once with: oxadmin user "
                   "unlock " + o.user;
        case 0x15E40017:
            return "the account " + o.user + " has expired; an administrator extends it with: oxadmin policy set "
                   "account-expiry-date unlimited -user " + o.user;
        case 0x15E40018:
            return "the password of " + o.user + " has expired; an administrator marks it valid with: oxadmin "
                   "user modify " + o.user + " password-valid yes";
        default: return {};
    }
}

}  // namespace

// Prefers XDG_CONFIG_HOME and falls back to HOME/.config. A variable that is set but empty counts
// as unset. Returns "" when neither gives a directory, so callers must handle an empty path.
std::string userConfigPath() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/oxadmin/rv.conf";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/oxadmin/rv.conf";
    return {};
}

// Order: OXADMIN_SESSION as given, then XDG_RUNTIME_DIR, then HOME/.cache. Returns "" when none is
// set and non-empty; saveSession and dropSession then fail.
std::string sessionPath() {
    if (const char* p = std::getenv("OXADMIN_SESSION"); p && *p) return p;
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r) return std::string(r) + "/oxadmin/session";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/oxadmin/session";
    return {};
}

// The file is read only when it exists, is owned by the current user and has no group or other
// permission bits; otherwise nothing in out changes. Keys are matched exactly, with no trimming.
// The value is everything after the first '=', so a secret containing '=' survives. A bad port or
// expires number parses as 0. Keys that are absent leave the caller's fields as they were.
bool loadSession(SavedSession& out) {
    const std::string path = sessionPath();
    struct stat st {};
    // A file others can read is no private file: it is not trusted.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || (st.st_mode & 077) != 0 || st.st_uid != ::getuid())
        return false;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "user") out.user = value;
        else if (key == "domain") out.domain = value;
        else if (key == "config") out.config = value;
        else if (key == "port") out.port = static_cast<unsigned int>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "expires") out.expires = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "session") out.secret = value;
    }
    // line still holds the last line read; earlier lines were overwritten by getline. Succeeds
    // only when both a user and a session secret were found.
    oxrt::wipe(line);
    return !out.user.empty() && !out.secret.empty();
}

// Writes path + ".tmp" and then renames it over path, so the session file is replaced whole or
// left as it was. A stale temp file is unlinked first, because O_EXCL would otherwise refuse it.
// O_NOFOLLOW makes open fail when the temp name is a symlink, and mode 0600 matches what
// loadSession demands.
bool saveSession(const SavedSession& s, std::string& error) {
    const std::string path = sessionPath();
    if (path.empty()) {
        error = "no place for it: set OXADMIN_SESSION or HOME";
        return false;
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::error_code ec;
    // The folder gets mode 0700 only when this call created it; a folder that already exists keeps
    // its mode.
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (!ec) ::chmod(folder.c_str(), 0700);
    }
    // Built in one string that is wiped afterwards: the session is a secret.
    std::string bytes = "# oxadmin login session: a secret, like a password; oxadmin logout removes it\nuser=" +
                        s.user + "\ndomain=" + s.domain + "\nconfig=" + s.config + "\nport=" + std::to_string(s.port) +
                        "\nexpires=" + std::to_string(s.expires) + "\nsession=";
    // Room for the secret and the newline is reserved before either is appended. The "\n" append
    // therefore cannot reallocate and leave an unwiped copy of the secret in a freed buffer.
    bytes.reserve(bytes.size() + s.secret.size() + 1);
    bytes.append(s.secret).append("\n");
    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // e keeps the errno of a failed open or write before close can change it. It is reported only
    // when open failed.
    const int e = errno;
    // A failing close also makes the save fail, since the data may not have reached the file.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    oxrt::wipe(bytes);
    // On any failure the temp file is removed and error names the session path, not the temp file.
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    error = path + ": " + std::strerror(fd < 0 ? e : errno);
    ::unlink(temp.c_str());
    return false;
}

// True only when a path exists and unlink removed the file; no file at all also gives false.
bool dropSession() {
    const std::string path = sessionPath();
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

// Quiet logout: the destructor reports nothing, even when deleting the context fails.
Session::~Session() { logout(false); }

// Recomputed from the configuration file on every call, so it reflects the file as it is now.
std::string Session::server() const { return serverOf(options_.config, options_.port); }

// Logs in with a saved session; false (reported) when the server refuses it, and the file is
// dropped when it cannot serve again.
bool Session::resume(const SavedSession& saved) {
    // Empty domain and config are passed as nullptr so the library picks its defaults. On success
    // only the user is copied into options_, not the saved domain, config or port.
    oxadmin_response rsp = nullptr;
    oxadmin_context ctx = nullptr;
    const oxadmin_boolean ok = oxadmin_context_create3(
        saved.user.c_str(), saved.secret.c_str(), saved.domain.empty() ? nullptr : saved.domain.c_str(), "UTF8", nullptr,
        saved.port, nullptr, nullptr, saved.config.empty() ? nullptr : saved.config.c_str(), &ctx, &rsp);
    if (ok == OXADMIN_TRUE) {
        oxadmin_free(rsp);
        ctx_ = ctx;
        options_.user = saved.user;
        return true;
    }
    const unsigned int code = oxadmin_response_getcode(rsp, 0);
    const std::string server = serverOf(saved.config, saved.port);
    out_.failure("login as " + saved.user + (server.empty() ? "" : " to " + server) + " with the saved session", rsp);
    // For these two codes the saved file is removed, because it cannot log in again. Any other
    // refusal keeps the file and shows the general login hint.
    if (code == 0x15E40070 || code == 0x15E40071) {
        dropSession();
        out_.note("the saved session was removed; log in again with: oxadmin -a " + saved.user + " login");
    } else {
        const std::string hint = loginHint(rsp, options_, server);
        if (!hint.empty()) out_.note(hint);
    }
    oxadmin_free(rsp);
    // The context the failed create call left is freed along with the response.
    oxadmin_free(ctx);
    return false;
}

// PasswordSource::File takes only the first line of the file. errno is cleared first so that a
// stale value is not reported. An opened but empty file gets "the file is empty", not an errno
// text.
bool Session::password(std::string& out) {
    switch (options_.source) {
        case PasswordSource::File: {
            errno = 0;
            std::ifstream in(options_.passwordFile);
            if (!in || !std::getline(in, out)) {
                const int e = errno;
                oxrt::wipe(out);
                out_.error("cannot read the password from " + options_.passwordFile + ": " +
                           (!in.is_open() && e ? std::strerror(e) : "the file is empty"));
                return false;
            }
            stripLineEnd(out);
            return true;
        }
        case PasswordSource::Stdin:
            // stdinLines_ may be null, which reads as no password, the same as an exhausted input.
            if (!stdinLines_ || !stdinLines_->next(out)) {
                out_.error("no password on standard input");
                return false;
            }
            stripLineEnd(out);
            return true;
        // Terminal breaks out of the switch, and the prompt below handles it.
        case PasswordSource::Terminal:
            break;
    }
    const std::string prompt = "Password for " + options_.user + ": ";
    if (oxrt::readPasswordFromTerminal(prompt.c_str(), out)) return true;
    out_.error("no terminal to read the password from: use --password-file FILE or --password-stdin");
    return false;
}

// A non-empty user or domain replaces the stored option before anything else.
bool Session::login(const std::string& user, const std::string& domain, bool withPassword) {
    if (!user.empty()) options_.user = user;
    if (!domain.empty()) options_.domain = domain;
    SavedSession saved;
    // The saved session is used only when no password was asked for and the password would come
    // from the terminal. Empty user or domain and port 0 match any saved value, but config must be
    // equal, with empty equal to empty. It must also be unexpired: with expires 1000, time 999
    // resumes and time 1000 falls through to a password login.
    if (!withPassword && options_.source == PasswordSource::Terminal && loadSession(saved) &&
        (options_.user.empty() || options_.user == saved.user) &&
        (options_.domain.empty() || options_.domain == saved.domain) && options_.config == saved.config &&
        (options_.port == 0 || options_.port == saved.port) &&
        saved.expires > static_cast<long long>(std::time(nullptr))) {
        // Any earlier context is released before the new one replaces it in ctx_.
        logout(false);
        const bool ok = resume(saved);
        oxrt::wipe(saved.secret);
        return ok;
    }
    // Wiped on this path too, since loadSession may have filled it even when the checks above
    // failed.
    oxrt::wipe(saved.secret);
    if (options_.user.empty()) {
        out_.error("not logged in: give -a USER, or log in once with: oxadmin -a USER login (at the prompt: login "
                   "-a USER)");
        return false;
    }
    logout(false);
    std::string secret;
    if (!password(secret)) return false;
    oxadmin_response rsp = nullptr;
    oxadmin_context ctx = nullptr;
    const oxadmin_boolean ok = oxadmin_context_create3(
        options_.user.c_str(), secret.c_str(), options_.domain.empty() ? nullptr : options_.domain.c_str(), "UTF8",
        nullptr, options_.port, nullptr, nullptr, options_.config.empty() ? nullptr : options_.config.c_str(), &ctx,
        &rsp);
    // The password is wiped right after the create call, before the result is looked at.
    oxrt::wipe(secret);
    if (ok != OXADMIN_TRUE) {
        const std::string server = serverOf(options_.config, options_.port);
        out_.failure("login as " + options_.user + (server.empty() ? "" : " to " + server), rsp);
        const std::string hint = loginHint(rsp, options_, server);
        if (!hint.empty()) out_.note(hint);
        oxadmin_free(rsp);
        oxadmin_free(ctx);
        return false;
    }
    oxadmin_free(rsp);
    ctx_ = ctx;
    return true;
}

// Logs in only when no context exists. Empty user and domain leave the options already set in
// charge.
bool Session::ensure() { return ctx_ != nullptr || login({}, {}); }

// Without a context this only reports, and only when asked to. ctx_ is cleared afterwards, so a
// later logout or the destructor does nothing.
void Session::logout(bool report) {
    if (!ctx_) {
        if (report) out_.error("not logged in");
        return;
    }
    oxadmin_response rsp = nullptr;
    // The context is deleted on the server side first, and then its handle is freed.
    const oxadmin_boolean ok = oxadmin_context_delete(ctx_, &rsp);
    if (report && ok != OXADMIN_TRUE) out_.failure("logout", rsp);
    oxadmin_free(rsp);
    oxadmin_free(ctx_);
    ctx_ = nullptr;
}

}  // namespace oxcli

/*
 * Parses oxmgrd's command line, reads a new user's password, and prints failures and usage with
 * fixed exit codes. Options::parse fills values_ and flags_, and has, get and flag then read from
 * them. parseNumber checks a numeric option against a range. readPassword sends every source
 * through takeLine or readLine, so each source is cut to its first line and held to kMaxPassword
 * bytes. reportFailure returns 1 and reportUsage returns 2, so a command can return either one as
 * the process exit code.
 */
#include "oxmgrd/tool/cli.h"

#include "runtime/svc/catalog.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/secret.h"
#include "runtime/zutil/terminal_password.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace oxmgrd {

namespace {

// The limit counts the password's bytes after its line end is dropped, whatever the source.
constexpr std::size_t kMaxPassword = 1024;

constexpr const char* kUsage =
    "usage:\n"
    "  oxmgrd init --data DIR [--domain NAME] [--admin USER] [--host NAME] [--port N]\n"
    "              [--password P | --password-file F]   (else the password is read from standard input)\n"
    "              [--store postgresql://... [--store-password-file F]]   (else store.db in DIR)\n"
    "  oxmgrd serve --data DIR [--port N] [--listen ADDR]\n"
    "  oxmgrd adduser --data DIR --user NAME [--password P | --password-file F] [--admin] [--delegator]\n"
    "                 [--domain NAME]   (a secure domain's store; the groups are made when missing)\n"
    "  oxmgrd unlock --data DIR --user NAME [--domain NAME]   (ends a lockout after failed logins)\n"
    "  oxmgrd adduser --data DIR --user PREFIX --count N   (users PREFIX1..PREFIXN without passwords)\n"
    "  oxmgrd credential --data DIR --user NAME [--lifetime SECONDS] [--out FILE]\n"
    "  oxmgrd status --data DIR            (exit 0: running, 3: not running)\n"
    "  oxmgrd check --data DIR [--quiet]   (configuration, files, modes, keys, store integrity)\n"
    "  oxmgrd store copy --data DIR --to (sqlite | postgresql://...) [--store-password-file F] [--use]\n"
    "                 (every store of the domain, compared after; --use: serve from the copy)\n"
    "  oxmgrd --version\n"
    "See docs/oxmgrd.md.\n";

// One line without its line end; false when the line is longer than allowed.
bool takeLine(std::string& text) {
    // A --password value may hold several lines and only the first is kept. A trailing CR is
    // dropped too, so "pw\r\n" yields "pw".
    std::size_t end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text.size() <= kMaxPassword;
}

bool readLine(std::istream& in, std::string& out) {
    out.clear();
    char c;
    while (in.get(c) && c != '\n') {
        // Reading stops once out is past the limit, so a huge input is never held whole; out then
        // has kMaxPassword + 1 bytes. End of stream also ends the loop, so a last line without
        // '\n' is accepted.
        if (out.size() > kMaxPassword) return false;
        out.push_back(c);
    }
    return takeLine(out);
}

}  // namespace

bool Options::parse(int argc, char** argv, int first, std::initializer_list<const char*> valued,
                    std::initializer_list<const char*> flags, std::string& error) {
    auto known = [](std::initializer_list<const char*> names, const std::string& n) {
        for (const char* k : names)
            if (n == k) return true;
        return false;
    };
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        // Every argument must start with "--"; positional arguments are refused.
        if (arg.rfind("--", 0) != 0) {
            error = "unexpected argument " + arg;
            return false;
        }
        std::string name = arg.substr(2), value;
        bool inlineValue = false;
        // The split is at the first '=', so "--password=a=b" gives the value "a=b".
        if (std::size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        // A flag written with "=value" is not taken as a flag. It is accepted only if the same
        // name is also a valued option; otherwise it is unknown.
        if (known(flags, name) && !inlineValue) {
            flags_.insert(name);
        } else if (known(valued, name)) {
            if (!inlineValue) {
                if (i + 1 >= argc) {
                    error = "--" + name + " needs a value";
                    return false;
                }
                // The next argument is taken as the value even when it starts with "--", so
                // "--user --admin" sets user to "--admin".
                value = argv[++i];
            }
            // A repeated option keeps its last value.
            values_[name] = value;
        } else {
            error = "unknown option --" + name;
            return false;
        }
    }
    return true;
}

std::string Options::get(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

std::optional<std::uint64_t> parseNumber(const std::string& text, std::uint64_t min, std::uint64_t max) {
    std::uint64_t n = 0;
    // from_chars takes no sign and no spaces, and the end check refuses trailing text. With [1,
    // 65535], "7135" gives 7135, while "0", "7135x" and "" give nullopt.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < min || n > max)
        return std::nullopt;
    return n;
}

std::uint32_t readPassword(const Options& options, std::string& password, std::string& error) {
    // The two explicit sources exclude each other; with neither given, standard input is read,
    // either at a prompt or as a pipe.
    const bool given = options.has("password"), fromFile = options.has("password-file");
    if (given && fromFile) {
        error = "give either --password or --password-file";
        return oxstatus::kInvalidArgument;
    }
    bool ok = true;
    if (given) {
        password = options.get("password");
        ok = takeLine(password);
    } else if (fromFile) {
        std::ifstream in(options.get("password-file"), std::ios::binary);
        if (!in) {
            error = "the password file cannot be read";
            return oxstatus::kInvalidArgument;
        }
        ok = readLine(in, password);
    } else if (::isatty(STDIN_FILENO)) {
        if (!oxrt::readPasswordFromTerminal("Password: ", password)) {
            error = "no password was read from the terminal";
            return oxstatus::kInvalidArgument;
        }
        ok = takeLine(password);
    } else {
        ok = readLine(std::cin, password);
    }
    // An empty first line is refused like an overlong one. The buffer is wiped before returning so
    // a refused password does not stay in memory.
    if (!ok || password.empty()) {
        oxrt::wipe(password);
        error = "the password is empty or longer than " + std::to_string(kMaxPassword) + " bytes";
        return oxstatus::kInvalidArgument;
    }
    return 0;
}

int reportFailure(std::uint32_t status, const std::string& detail) {
    // The status is printed as eight hex digits after its catalogue text. The ": detail" part
    // appears only when detail is not empty.
    std::fprintf(stderr, "oxmgrd: %s (0x%08X)%s%s\n", ox_i18n_msg(status).c_str(), status, detail.empty() ? "" : ": ",
                 detail.c_str());
    return 1;
}

int reportUsage(const std::string& text) {
    // The full usage follows the message, so every usage error shows every command's options.
    std::fprintf(stderr, "oxmgrd: %s\n%s", text.c_str(), kUsage);
    return 2;
}

void printUsage() { std::fputs(kUsage, stdout); }

}  // namespace oxmgrd

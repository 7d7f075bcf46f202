// audit list: the domain's audit trail, newest first. The library has no call for it; the
// management server answers through its "audit" task, one record a result line in a fixed form
// (docs/oxmgrd.md, "Audit trail"), which this file reads back into fields.
#include "cli.h"

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace oxcli {

namespace {

// The management server that answers the command (the empty server name).
constexpr const char* kAnsweringServer = "";

// Task words and result lines split at spaces: values are percent-encoded where they hold a space,
// a '%', a control character or a byte past ASCII.
std::string percentEncoded(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c > 0x20 && c < 0x7F && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> percentDecoded(const std::string& text) {
    auto hex = [](char c) -> int {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex(text[i + 1]), low = hex(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// One result line:
//   <id> <time> user=<u> address=<a> command=<c> object=<o> outcome=ok|failed status=0x<hex> detail=<d>
std::optional<Record> parseRecord(const std::string& line) {
    static constexpr const char* kKeys[] = {"user", "address", "command", "object", "outcome", "status", "detail"};
    std::istringstream in(line);
    std::string id, time;
    if (!(in >> id >> time) || id.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    Record r;
    r.number("id", std::stoull(id));
    r.text("time", time);
    for (const char* key : kKeys) {
        std::string word;
        if (!(in >> word) || word.compare(0, std::strlen(key), key) != 0 || word.size() <= std::strlen(key) ||
            word[std::strlen(key)] != '=')
            return std::nullopt;
        std::optional<std::string> value = percentDecoded(word.substr(std::strlen(key) + 1));
        if (!value) return std::nullopt;
        r.text(key, *value);
    }
    return r;
}

int list(Invocation& in) {
    std::string task = "audit";
    static constexpr const char* kFilters[] = {"user", "object", "since", "until", "outcome"};
    for (const char* name : kFilters)
        if (const std::string* value = in.option(name)) task += std::string(" ") + name + "=" + percentEncoded(*value);
    if (const std::string* count = in.option("count")) task += " " + percentEncoded(*count);

    unsigned int count = 0;
    char** results = nullptr;
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok = oxadmin_server_performtask(in.session.ctx(), kAnsweringServer, task.c_str(), nullptr,
                                                          nullptr, &count, &results, &rsp);
    std::vector<std::string> lines = takeStrings(results, count);
    if (ok != OXADMIN_TRUE) {
        std::string why = "audit list";
        for (const std::string& line : lines) why += (why == "audit list" ? " (" : "; ") + line;
        if (!lines.empty()) why += ")";
        return finish(in, why.c_str(), ok, rsp);
    }
    oxadmin_free(rsp);
    std::vector<Record> rows;
    for (const std::string& line : lines) {
        std::optional<Record> row = parseRecord(line);
        if (!row) {
            in.out.error("audit list: the server answered a record this tool does not read: " + line);
            return kFailed;
        }
        rows.push_back(std::move(*row));
    }
    Record r;
    r.rows("records", std::move(rows));
    r.setBare(true);
    in.out.print(r);
    return kOk;
}

const CommandSpec kAudit[] = {
    {"audit list [-user <user-id>] [-object <name>] [-since <time>] [-until <time>] [-outcome <outcome>] "
     "[-count <count>]",
     "Lists the domain's audit records, newest first: every command that changed (or tried to change)\n"
     "something, and every refused login, with when, who, from where, which object and the outcome.\n"
     "-outcome is ok or failed; a time is seconds since 1970 or 2026-01-31T23:59:59Z (UTC); -count is\n"
     "1 to 1000 (default 20).",
     list, kNeedsLogin},
};

}  // namespace

std::span<const CommandSpec> auditCommands() { return kAudit; }

}  // namespace oxcli

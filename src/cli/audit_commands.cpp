// audit list: the domain's audit trail, newest first. The library has no call for it; the
// management server answers through its "audit" task, one record a result line in a fixed form
// (docs/oxmgrd.md, "Audit trail"), which this file reads back into fields.
#include "cli.h"

#include "runtime/zutil/percent_coding.h"

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace oxcli {

namespace {

using oxrt::percentDecoded;
using oxrt::percentEncoded;

// The management server that answers the command (the empty server name).
constexpr const char* kAnsweringServer = "";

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

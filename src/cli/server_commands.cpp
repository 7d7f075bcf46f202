// server list | show | replicate | task | list-tasks. The library exports no call for the list of
// servers or a server's record, so list and show ask the management server itself (the empty
// server name) through its "server list" and "server show" tasks. A task's words may follow the
// server name unquoted.
#include "cli.h"

#include <oxadmin/azn.h>

#include <optional>
#include <string>
#include <vector>

namespace oxcli {

namespace {

// The management server that answers, whatever its registered name.
constexpr const char* kAnsweringServer = "";

// Puts separator between consecutive words only: {"a","b"} with "; " gives "a; b", and an empty
// vector gives "".
std::string joined(const std::vector<std::string>& words, const char* separator) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
    return out;
}

// Runs task on server: the result lines, or nullopt when it failed (reported, with the lines
// that say why). out, when given, receives the output attributes.
std::optional<std::vector<std::string>> runTask(Invocation& in, const char* what, const std::string& server,
                                                const std::string& task, azn_attrlist_h_t* out = nullptr) {
    // count and results start empty, so takeStrings gets a null list with count 0 if the call
    // fills nothing.
    unsigned int count = 0;
    char** results = nullptr;
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok =
        oxadmin_server_performtask(in.session.ctx(), server.c_str(), task.c_str(), nullptr, out, &count, &results, &rsp);
    // The result lines are taken before the status is checked, because on failure they carry the
    // reason.
    std::vector<std::string> lines = takeStrings(results, count);
    if (ok != OXADMIN_TRUE) {
        // what "server list" with lines {"x","y"} gives "server list (x; y)"; with no lines it is
        // just "server list".
        const std::string why = lines.empty() ? what : std::string(what) + " (" + joined(lines, "; ") + ")";
        // On failure the response goes to finish; only the success path frees it here.
        finish(in, why.c_str(), ok, rsp);
        return std::nullopt;
    }
    oxadmin_free(rsp);
    return lines;
}

// Takes runTask's result directly. nullopt means the failure was already reported, so it only
// returns kFailed.
int printLines(Invocation& in, const char* field, std::optional<std::vector<std::string>> lines) {
    if (!lines) return kFailed;
    Record r;
    r.list(field, std::move(*lines));
    r.setBare(true);
    in.out.print(r);
    return kOk;
}

int list(Invocation& in) {
    // The empty server name makes the management server run its own "server list" task.
    return printLines(in, "servers", runTask(in, "server list", kAnsweringServer, "server list"));
}

// Returns "" when the entry is missing or its value is null. The library string is released after
// copying.
std::string textValue(azn_attrlist_h_t list, const char* name) {
    char* value = nullptr;
    if (azn_attrlist_get_entry_string_value(list, name, 0, &value) != 0) return "";
    std::string out = value ? value : "";
    azn_release_string(&value);
    return out;
}

unsigned long numberValue(azn_attrlist_h_t list, const char* name) {
    unsigned long value = 0;
    // value starts at 0 and the status is not checked, so the result is 0 unless the call stores a
    // value.
    azn_attrlist_get_entry_ulong_value(list, name, 0, &value);
    return value;
}

int show(Invocation& in) {
    // The attribute list must exist before the task runs, because runTask passes it to receive the
    // output attributes. It is deleted on both outcomes.
    azn_attrlist_h_t out = 0;
    if (azn_attrlist_create(&out) != 0) {
        in.out.error("server show: out of memory");
        return kFailed;
    }
    // The server name becomes part of the task text, e.g. "server show alpha".
    const bool ok = runTask(in, "server show", kAnsweringServer, "server show " + in.arg(0), &out).has_value();
    if (ok) {
        Record r;
        r.text("server", textValue(out, "serverid"));
        r.text("description", textValue(out, "description"));
        r.text("principal", textValue(out, "userid"));
        r.text("host", textValue(out, "host"));
        r.number("port", numberValue(out, "port"));
        r.number("mode", numberValue(out, "mode"));
        r.number("version", numberValue(out, "version"));
        // Any nonzero "listen" value counts as listening.
        r.flag("listening", numberValue(out, "listen") != 0);
        in.out.print(r);
    }
    azn_attrlist_delete(&out);
    return ok ? kOk : kFailed;
}

int replicate(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // The two replicate specs share this function. Without an argument the server is nullptr,
    // which the help text describes as replicating to every server.
    const char* server = in.values.empty() ? nullptr : in.arg(0).c_str();
    return done(in, "server replicate", oxadmin_server_replicate(in.session.ctx(), server, &rsp), rsp);
}

// Arguments: the server, then the task's words.
int task(Invocation& in) {
    // Words from index 1 on form the task. "server task h trace set x 9" gives server "h" and task
    // "trace set x 9".
    std::vector<std::string> words;
    for (std::size_t i = 1; i < in.values.size(); ++i) words.push_back(in.arg(i));
    return printLines(in, "results", runTask(in, "server task", in.arg(0), joined(words, " ")));
}

int listTasks(Invocation& in) {
    unsigned int taskCount = 0, resultCount = 0;
    char** tasks = nullptr;
    char** results = nullptr;
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok = oxadmin_server_gettasklist(in.session.ctx(), in.arg(0).c_str(), nullptr, &taskCount,
                                                          &tasks, nullptr, &resultCount, &results, &rsp);
    std::vector<std::string> lines = takeStrings(tasks, taskCount);
    // Result strings are taken and discarded; only the task names are printed.
    takeStrings(results, resultCount);
    // finish reports a failure and frees the response; any status other than kOk ends the command.
    if (finish(in, "server list-tasks", ok, rsp) != kOk) return kFailed;
    return printLines(in, "tasks", std::move(lines));
}

constexpr const char* kTaskHelp =
    "Runs a task on a server and prints its result lines; the task's words may follow unquoted\n"
    "(server task oxmgrd-host trace set oxmgrd.2 9). The management server answers its own tasks:\n"
    "server task <server> help lists them.";

// Each pattern has a fixed argument count. The hidden rows let a task have one to six words after
// the server, all handled by task.
const CommandSpec kServer[] = {
    {"server list", "Lists the servers registered in the domain.", list, kNeedsLogin},
    {"server show <server>", "Shows a registered server.", show, kNeedsLogin},
    {"server replicate", "Asks the management server to replicate to every server.", replicate, kNeedsLogin},
    {"server replicate <server>", "Asks the management server to replicate to a server.", replicate, kNeedsLogin},
    {"server list-tasks <server>", "Lists the tasks a server accepts.", listTasks, kNeedsLogin},
    {"server task <server> <task>", kTaskHelp, task, kNeedsLogin},
    // The same with a task of several words.
    {"server task <server> <w1> <w2>", kTaskHelp, task, kNeedsLogin | kHidden},
    {"server task <server> <w1> <w2> <w3>", kTaskHelp, task, kNeedsLogin | kHidden},
    {"server task <server> <w1> <w2> <w3> <w4>", kTaskHelp, task, kNeedsLogin | kHidden},
    {"server task <server> <w1> <w2> <w3> <w4> <w5>", kTaskHelp, task, kNeedsLogin | kHidden},
    {"server task <server> <w1> <w2> <w3> <w4> <w5> <w6>", kTaskHelp, task, kNeedsLogin | kHidden},
};

}  // namespace

// Exposes the table as a span.
std::span<const CommandSpec> serverCommands() { return kServer; }

}  // namespace oxcli

// The management server's own administrative tasks: what serverPerformTask and
// serverGetTaskList answer when they name this server. A task is a command text ("trace set
// oxmgrd.2 9"); its answer is result lines, output attributes, and a plug-in status (0, or why
// the task was refused) that travels as outdata_pluginstatus of an ok reply. docs/oxmgrd.md lists
// the tasks.
#pragma once

#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/domain/server_registry.h"
#include "runtime/azn/attrlist.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace oxmgrd {

// Commands served since the server started, per command code. Safe to use from every session.
class CommandStats {
public:
    struct Row {
        std::uint32_t code = 0;
        std::uint64_t count = 0;
        std::uint64_t failed = 0;  // answered with a failure status
        double totalMs = 0;        // time spent answering them
    };

    void record(std::uint32_t code, std::uint32_t status, double milliseconds);
    std::vector<Row> rows() const;  // in code order

private:
    mutable std::mutex mu_;
    std::map<std::uint32_t, Row> rows_;
};

// What a running server knows of itself beyond its identity.
struct ServerRuntime {
    std::int64_t startedAt = 0;  // seconds since 1970
    ServerRecord self;           // as registered once it listens (set before it serves)
    CommandStats stats;
    // The server's key database and stash: its certificate when it relays a task (task_relay.h).
    std::string keyFile, stashFile;
};

// The servers the session's store registers, and this server whatever store the session reads
// (it registers in the management domain's store only).
std::vector<std::string> knownServers(CommandContext& ctx);
std::optional<ServerRecord> knownServer(CommandContext& ctx, const std::string& name);
// Whether name is this server's (ignoring ASCII case).
bool isThisServer(const ServerIdentity& server, const std::string& name);

struct TaskReply {
    std::vector<std::string> lines;  // results
    AznAttrList out;                 // outdata
    std::uint32_t status = 0;        // the plug-in status: 0, or why the task failed (statuses.h)
};

// Runs one task text on this server as ctx's principal.
TaskReply runTask(CommandContext& ctx, const std::string& text);

// Whether the task text names may change the store or the server. One that cannot (a task that
// only shows) runs in a read transaction and leaves no audit record; an unknown or malformed
// task counts as a change, so that its refusal is recorded.
bool taskChanges(const std::string& text);

// The tasks this server accepts, one usage line each ("trace set <component>[.<sub>] <level>").
std::vector<std::string> taskUsages();

}  // namespace oxmgrd

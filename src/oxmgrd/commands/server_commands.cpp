// The server family: the servers registered in the domain, their tasks, and replication. This
// server answers the tasks addressed to it (server_tasks.h) and relays those for another
// registered server to it (task_relay.h: authorization servers answer "status", "replicate" and
// "help"). The empty server name stands for the management server that receives the command,
// whose registered name a client need not know.
#include "oxmgrd/commands/authz_commands.h"
#include "oxmgrd/commands/command_request.h"
#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/commands/server_tasks.h"
#include "oxmgrd/commands/task_relay.h"
#include "oxmgrd/domain/policy_cache.h"
#include "oxmgrd/domain/server_log.h"
#include "oxmgrd/domain/server_registry.h"
#include "oxmgrd/store/store.h"
#include "runtime/svc/statuses.h"
#include "wire/directory_names.h"

#include <oxadmin/azn.h>

#include <ctime>

namespace oxmgrd {

namespace {

constexpr std::uint32_t kMaxPort = 65535;

std::string ownName(const CommandContext& ctx) { return ctx.server.runtime ? ctx.server.runtime->self.name : ""; }

enum class Reach { Self, Other };

// Where the request's serverid leads: this server, or another registered one; nullopt (with
// kServerUnknown in reply) when no server of that name is registered.
std::optional<Reach> reach(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = textOf(request, oxattr::kServerId);
    if (name.empty() || isThisServer(ctx.server, name)) return Reach::Self;
    if (oxwire::isValidDirectoryName(name) && findServer(ctx.store, name)) return Reach::Other;
    refuse(reply, oxstatus::kServerUnknown, printable(name));
    return std::nullopt;
}

// The answer another server gave to the task the prepare step relayed (task_relay.h); none when
// nothing was relayed (the server was registered meanwhile): unreachable.
TaskReply relayedAnswer(const CommandContext& ctx, const RVObject& request) {
    TaskReply task;
    if (ctx.prepared && ctx.prepared->relayed) {
        task.status = ctx.prepared->relayedStatus;
        task.lines = ctx.prepared->relayedLines;
    } else {
        task.status = oxstatus::kServerUnreachable;
        task.lines.push_back(printable(textOf(request, oxattr::kServerId)) + " was not reached");
    }
    return task;
}

// The relayed task's answer, or false with the refusal in reply when the server was not reached
// (a failure of the command, as for any server this one cannot reach; a task the server reached
// refused is its plug-in status).
bool relayed(const CommandContext& ctx, const RVObject& request, NamesResponse& reply, TaskReply& task) {
    task = relayedAnswer(ctx, request);
    if (task.status != oxstatus::kServerUnreachable) return true;
    refuse(reply, task.status, task.lines.empty() ? printable(textOf(request, oxattr::kServerId)) : task.lines[0]);
    return false;
}

void show(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::string name = textOf(request, oxattr::kServerId);
    if (name.empty()) name = ownName(ctx);
    std::optional<ServerRecord> r = oxwire::isValidDirectoryName(name) ? knownServer(ctx, name) : std::nullopt;
    if (!r) return refuse(reply, oxstatus::kServerUnknown, printable(name));
    RVObject& out = reply.payload();
    out.addStringValue(oxattr::kServerId, r->name.c_str());
    out.addStringValue(oxattr::kDescription, r->description.c_str());
    out.addStringValue(oxattr::kUserId, r->principal.c_str());
    out.addStringValue(oxattr::kHost, r->host.c_str());
    out.addIntegerValue(oxattr::kPort, r->port);
    out.addIntegerValue(oxattr::kMode, r->mode);
    out.addIntegerValue(oxattr::kVersion, r->version);
    out.addBooleanValue(oxattr::kListen, r->listen);
}

// Registers a server under serverid, or replaces the record of that name.
void restore(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    ServerRecord r;
    r.name = textOf(request, oxattr::kServerId);
    r.description = textOf(request, oxattr::kDescription);
    r.principal = textOf(request, oxattr::kUserId);
    r.host = textOf(request, oxattr::kHost);
    r.port = request.integerValue(oxattr::kPort);
    r.mode = request.integerValue(oxattr::kMode);
    r.version = request.integerValue(oxattr::kVersion);
    r.listen = request.booleanValue(oxattr::kListen);
    if (!oxwire::isValidDirectoryName(r.name)) return reply.addMsg(oxstatus::kNameInvalid);
    for (const std::string* text : {&r.description, &r.principal, &r.host})
        if (!text->empty() && !oxwire::isValidDirectoryName(*text)) return reply.addMsg(oxstatus::kInvalidArgument);
    if (r.port > kMaxPort) return reply.addMsg(oxstatus::kInvalidArgument);
    restoreServer(ctx.store, r, static_cast<std::int64_t>(std::time(nullptr)));
}

void list(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    addTexts(reply.payload(), oxattr::kServerId, knownServers(ctx));
}

// The answer of a task: result lines, the output list and the plug-in's status, which the
// library turns into a failure of its own while still handing back the lines and attributes.
void answer(const TaskReply& task, RVObject& out) {
    addTexts(out, oxattr::kResults, task.lines);
    out.addAttrListValue(oxattr::kOutData, task.out);
    out.addIntegerValue((std::string(oxattr::kOutData) + azn_admin_svc_pluginstatus).c_str(), task.status);
}

void performTask(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::optional<Reach> r = reach(ctx, request, reply);
    if (r == Reach::Self) answer(runTask(ctx, textOf(request, oxattr::kTask)), reply.payload());
    if (TaskReply task; r == Reach::Other && relayed(ctx, request, reply, task)) answer(task, reply.payload());
}

void relayTaskText(Store& store, const RVObject& request, const ServerIdentity& server, Prepared& out) {
    relayToOther(store, request, server, textOf(request, oxattr::kTask), out);
}

bool taskWrites(const RVObject& request) { return taskChanges(textOf(request, oxattr::kTask)); }

// Another server's tasks are the lines of its "help" task.
void taskList(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::optional<Reach> r = reach(ctx, request, reply);
    if (r == Reach::Other) {
        TaskReply task;
        if (!relayed(ctx, request, reply, task)) return;
        if (task.status == 0) addTexts(reply.payload(), oxattr::kTasks, task.lines);
        task.lines = {task.status == 0 ? std::to_string(task.lines.size()) + " tasks; help describes them"
                                       : "the server refused to list its tasks"};
        return answer(task, reply.payload());
    }
    if (r != Reach::Self) return;
    const std::vector<std::string> tasks = taskUsages();
    addTexts(reply.payload(), oxattr::kTasks, tasks);
    TaskReply task;
    task.lines.push_back(std::to_string(tasks.size()) + " tasks; help describes them");
    answer(task, reply.payload());
}

void relayHelp(Store& store, const RVObject& request, const ServerIdentity& server, Prepared& out) {
    relayToOther(store, request, server, "help", out);
}

// This server reads the store itself, so it is always current; the replicas waiting on it for a
// newer generation look at the store again at once (one kept waiting by a database it polls). A
// named authorization server is told to ask for the changes now.
void replicate(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::optional<Reach> r = reach(ctx, request, reply);
    if (r == Reach::Self && ctx.server.policy) ctx.server.policy->wake();
    if (TaskReply task; r == Reach::Other && relayed(ctx, request, reply, task) && task.status != 0)
        refuse(reply, task.status, task.lines.empty() ? printable(textOf(request, oxattr::kServerId)) : task.lines[0]);
}

void relayReplicate(Store& store, const RVObject& request, const ServerIdentity& server, Prepared& out) {
    relayToOther(store, request, server, "replicate", out);
}

constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kServerShow, show),
    catalogued(oxcmd::kServerRestore, restore),
    catalogued(oxcmd::kServerList, list),
    withPrepare(readsWhenNot(catalogued(oxcmd::kServerPerformTask, performTask), taskWrites), relayTaskText),
    withPrepare(catalogued(oxcmd::kServerGetTaskList, taskList), relayHelp),
    withPrepare(catalogued(oxcmd::kServerReplicate, replicate), relayReplicate),
};

}  // namespace

std::span<const CommandSpec> serverCommands() { return kCommands; }

}  // namespace oxmgrd

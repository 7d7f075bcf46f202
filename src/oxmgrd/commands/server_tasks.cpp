/*
 * Answers a server's tasks, which are short text commands such as "trace set oxmgrd 5" or "audit
 * 50". runTask splits the text into words and picks the table entry whose name matches the most
 * leading words. It checks the count of the remaining words, then runs that entry's function,
 * which fills a TaskReply with readable lines, output attributes and a status. taskChanges uses
 * the same matching to tell callers whether a text may change state. CommandStats keeps
 * per-command counters for the stats task. isThisServer, knownServers and knownServer merge the
 * store's registered servers with this server's own runtime identity, comparing names
 * case-insensitively.
 */
#include "oxmgrd/commands/server_tasks.h"

#include "oxmgrd/commands/audit_trail.h"
#include "oxmgrd/domain/login_sessions.h"
#include "oxmgrd/domain/policy_enforcement.h"
#include "oxmgrd/domain/server_log.h"
#include "oxmgrd/domain/server_registry.h"
#include "oxmgrd/store/group_commit.h"
#include "oxmgrd/store/store.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"
#include "runtime/zutil/percent_coding.h"
#include "runtime/zutil/utc_time.h"
#include "wire/directory_names.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <sstream>

namespace oxmgrd {

// Called once per answered command; the mutex lets concurrent commands update the same code's row.
// A nonzero status counts as a failure, and the time is summed so stats can divide by count for an
// average.
void CommandStats::record(std::uint32_t code, std::uint32_t status, double milliseconds) {
    std::lock_guard<std::mutex> g(mu_);
    // A code seen for the first time gets a default row here, so every row that exists has count
    // at least 1.
    Row& row = rows_[code];
    row.code = code;
    ++row.count;
    if (status) ++row.failed;
    row.totalMs += milliseconds;
}

// Returns a copy taken under the lock, so the caller can format it without holding the mutex while
// commands keep recording.
std::vector<CommandStats::Row> CommandStats::rows() const {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<Row> out;
    for (const auto& [code, row] : rows_) out.push_back(row);
    return out;
}

namespace {

// ASCII-only folding; bytes outside A to Z, including non-ASCII ones, are left as they are. It is
// used for server names, task words and audit keys.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

// An empty own name never matches, so without a runtime identity no name, not even the empty one,
// counts as this server.
bool isThisServer(const ServerIdentity& server, const std::string& name) {
    return server.runtime && !server.runtime->self.name.empty() && lower(name) == lower(server.runtime->self.name);
}

std::vector<std::string> knownServers(CommandContext& ctx) {
    std::vector<std::string> names = listServers(ctx.store);
    const bool listed = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return isThisServer(ctx.server, n); });
    // This server is added when the store has not registered it, so a list always shows the
    // answering server; the case-insensitive sort runs only after that addition.
    if (ctx.server.runtime && !ctx.server.runtime->self.name.empty() && !listed) {
        names.push_back(ctx.server.runtime->self.name);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    }
    return names;
}

std::optional<ServerRecord> knownServer(CommandContext& ctx, const std::string& name) {
    // A stored record takes precedence over the runtime's own record when both exist for the name.
    if (std::optional<ServerRecord> r = findServer(ctx.store, name)) return r;
    if (isThisServer(ctx.server, name)) return ctx.server.runtime->self;
    return std::nullopt;
}

namespace {

using oxrt::percentDecoded;
using oxrt::percentEncoded;
using oxrt::utcTime;
using Args = std::vector<std::string>;

// Records shown by audit when no count argument is given.
constexpr std::size_t kDefaultAuditRecords = 20;
// The highest level traceSet accepts.
constexpr int kMaxTraceLevel = 9;

// Any run of whitespace separates words, so "trace   show" and "trace show" are the same task; an
// argument that holds a space must be percent-encoded.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A decimal number in [low, high]; nullopt for anything else.
std::optional<unsigned long> number(const std::string& text, unsigned long low, unsigned long high) {
    // At most 9 digits keeps the value below one billion, so stoul cannot throw; leading zeros are
    // accepted, so "007" gives 7. Signs, spaces and the empty string are refused.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long v = std::stoul(text);
    if (v < low || v > high) return std::nullopt;
    return v;
}

// A later call overwrites the status but keeps earlier lines, which runTask relies on to list
// several usages.
void fail(TaskReply& reply, std::uint32_t status, std::string line) {
    reply.status = status;
    reply.lines.push_back(std::move(line));
}

// --- the tasks ---

struct Task {
    const char* name;       // its words
    const char* arguments;  // what follows them in a usage
    const char* description;
    // The bounds on the number of words after the task's name; runTask refuses the task before run
    // when the count falls outside them.
    std::size_t minArgs, maxArgs;
    void (*run)(CommandContext& ctx, const Args& args, TaskReply& reply);
    bool changes = false;  // changes the store or the server (audited); the others only show
};

// A task with no arguments shows its bare name, e.g. "stats".
std::string usageOf(const Task& t) { return *t.arguments ? std::string(t.name) + " " + t.arguments : t.name; }

// Declared ahead because kTasks names it before its definition, and its body reads kTasks.
void help(CommandContext& ctx, const Args& args, TaskReply& reply);

// The components whose levels a task reads and sets, in the order they are shown.
rv_svc_handle_t* const* traceHandles() {
    // The trailing nullptr ends the table for the loops in traceHandle and traceShow; the order
    // here is the order traceShow prints.
    static rv_svc_handle_t* const handles[] = {bca_svc_handle, rv_ras_svc_handle, oxmgrd_svc_handle, rvc_svc_handle,
                                              nullptr};
    return handles;
}

// Exact comparison; traceSet lowercases its argument first, so "OXMGRD.3" is looked up as
// "oxmgrd".
rv_svc_handle_t* traceHandle(const std::string& component) {
    for (rv_svc_handle_t* const* h = traceHandles(); *h; ++h)
        if (component == (*h)->component) return *h;
    return nullptr;
}

int levelOf(rv_svc_handle_t* h, unsigned sub) {
    const int level = h->level[sub].load(std::memory_order_relaxed);
    // A slot still holding kUnfilled has no level yet, and rv_svc__debug_fillin2 is asked for it.
    return level == rv_svc_handle_t::kUnfilled ? rv_svc__debug_fillin2(h, sub) : level;
}

// In the trace configuration's own form: "bca = 4" for the level most sub-components have, then
// "bca.1 = 9" for each that differs. The output list has every level, sub-component 0 first.
void traceShow(CommandContext&, const Args&, TaskReply& reply) {
    for (rv_svc_handle_t* const* h = traceHandles(); *h; ++h) {
        int levels[rv_svc_handle_t::kSubs];
        // Counts how many sub-components hold each level, so the most frequent one can be printed
        // once as the component's level.
        std::map<int, int> howMany;
        for (unsigned sub = 0; sub < rv_svc_handle_t::kSubs; ++sub) {
            levels[sub] = levelOf(*h, sub);
            ++howMany[levels[sub]];
            reply.out.add((*h)->component, AznAttrValue::number(static_cast<unsigned long>(levels[sub])));
        }
        // On a tie, max_element keeps the first largest count, which in this ordered map is the
        // lowest level. Example: 30 subs at 4, sub 1 at 9 and sub 5 at 0 print "bca = 4", "bca.1 =
        // 9", "bca.5 = 0".
        const int common = std::max_element(howMany.begin(), howMany.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first;
        reply.lines.push_back(std::string((*h)->component) + " = " + std::to_string(common));
        for (unsigned sub = 0; sub < rv_svc_handle_t::kSubs; ++sub)
            if (levels[sub] != common)
                reply.lines.push_back(std::string((*h)->component) + "." + std::to_string(sub) + " = " +
                                      std::to_string(levels[sub]));
    }
}

void traceSet(CommandContext& ctx, const Args& args, TaskReply& reply) {
    // Example "trace set oxmgrd.3 7": dot is 6, the component is "oxmgrd", sub 3, level 7. Without
    // a dot, substr(0, npos) takes the whole word and no sub-component is parsed.
    const std::string target = lower(args[0]);
    const std::size_t dot = target.find('.');
    rv_svc_handle_t* h = traceHandle(target.substr(0, dot));
    std::optional<unsigned long> sub;
    if (dot != std::string::npos) sub = number(target.substr(dot + 1), 0, rv_svc_handle_t::kSubs - 1);
    std::optional<unsigned long> level = number(args[1], 0, kMaxTraceLevel);
    // A dot followed by nothing or by a number out of range refuses the task, as does an unknown
    // component or level.
    if (!h || (dot != std::string::npos && !sub) || !level)
        return fail(reply, oxstatus::kTaskInvalid,
                    "trace set <component>[.<sub>] <level>: a component of bca, ras, oxmgrd, rvc; a sub-component "
                    "0 to 31; a level 0 to 9");
    // Passes -1 when no sub-component was named.
    rv_svc_set_level(h, sub ? static_cast<int>(*sub) : -1, static_cast<int>(*level));
    const std::string set = target + " = " + std::to_string(*level);
    reply.lines.push_back(set);
    // The change is logged with the caller's login id, since it alters this server's behaviour
    // until restart.
    if (ctx.server.log) ctx.server.log->write("trace set %s principal=%s", set.c_str(), printable(ctx.principal.loginId).c_str());
}

void stats(CommandContext& ctx, const Args&, TaskReply& reply) {
    const ServerRuntime* runtime = ctx.server.runtime;
    const std::int64_t started = runtime ? runtime->startedAt : 0;
    // Clamped at 0 so a clock set back cannot print a negative uptime; without a runtime, started
    // is 0.
    const std::int64_t uptime = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::time(nullptr)) - started);
    const std::vector<CommandStats::Row> rows = runtime ? runtime->stats.rows() : std::vector<CommandStats::Row>{};
    std::uint64_t total = 0;
    for (const CommandStats::Row& row : rows) total += row.count;
    reply.lines.push_back("since " + utcTime(started) + " (" + std::to_string(uptime) + " s): " +
                          std::to_string(total) + " commands");
    reply.out.add("uptime", AznAttrValue::number(static_cast<unsigned long>(uptime)));
    // Durability shown, not assumed: the syncs the stores asked of the file system, beside the
    // acknowledged writes and the transactions that held them (several writes share one).
    const std::uint64_t syncs = storeSyncs();
    const GroupCommit::Counts commits = GroupCommit::counts();
    reply.lines.push_back("store: " + std::to_string(syncs) + " syncs; " + std::to_string(commits.writes) +
                          " writes acknowledged in " + std::to_string(commits.commits) + " commits");
    reply.out.add("store-syncs", AznAttrValue::number(static_cast<unsigned long>(syncs)));
    reply.out.add("store-writes", AznAttrValue::number(static_cast<unsigned long>(commits.writes)));
    reply.out.add("store-commits", AznAttrValue::number(static_cast<unsigned long>(commits.commits)));
    // The rows hold only codes recorded since start; a code the catalogue does not know is shown
    // as "code N".
    for (const CommandStats::Row& row : rows) {
        const oxcat::Command* command = oxcat::find(row.code);
        const std::string name = command ? command->method : "code " + std::to_string(row.code);
        char average[32];
        // Never divides by zero: a row exists only after record has counted at least one command.
        std::snprintf(average, sizeof average, "%.3f", row.totalMs / static_cast<double>(row.count));
        reply.lines.push_back(std::to_string(row.code) + " " + name + ": " + std::to_string(row.count) +
                              " answered, " + std::to_string(row.failed) + " failed, " + average + " ms average");
        // Two numbers under the same name: answered first, then failed.
        reply.out.add(name, AznAttrValue::number(static_cast<unsigned long>(row.count)));
        reply.out.add(name, AznAttrValue::number(static_cast<unsigned long>(row.failed)));
    }
}

// Seconds since 1970, or a UTC time as the records show it (2026-01-31T23:59:59Z).
std::optional<std::int64_t> auditTime(const std::string& text) {
    // Up to 12 digits is taken as seconds, so stoll cannot overflow; anything else must match the
    // UTC form to its last character.
    if (!text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos)
        return static_cast<std::int64_t>(std::stoll(text));
    std::tm utc{};
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    if (!end || *end) return std::nullopt;
    // timegm reads the fields as UTC, so the server's local time zone has no effect.
    return static_cast<std::int64_t>(timegm(&utc));
}

constexpr const char* kAuditUsage =
    "audit [<count>] [user=<user>] [object=<name>] [since=<time>] [until=<time>] [outcome=ok|failed]: a count "
    "of 1 to 1000; a time in seconds since 1970 or as 2026-01-31T23:59:59Z; values percent-encoded where they "
    "hold a space or a '%'";

// One line a record, newest first, in a fixed form a script splits at spaces:
//   <id> <time> user=<u> address=<a> command=<c> object=<o> outcome=ok|failed status=0x<8 hex> detail=<d>
void audit(CommandContext& ctx, const Args& args, TaskReply& reply) {
    AuditFilter filter;
    filter.count = kDefaultAuditRecords;
    bool valid = true;
    // Every argument is examined even after one fails, but any invalid one refuses the whole task
    // with the usage. For a key given twice, the last value wins, and so does the last bare count.
    for (const std::string& arg : args) {
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            // A bare word is the count; "0" or "1001" make the task invalid.
            std::optional<unsigned long> count = number(arg, 1, 1000);
            valid = valid && count;
            if (count) filter.count = *count;
            continue;
        }
        // Keys are case-insensitive, while values are matched as decoded. Example:
        // "USER=adm%20one" filters on user "adm one".
        const std::string key = lower(arg.substr(0, eq));
        const std::optional<std::string> value = percentDecoded(arg.substr(eq + 1));
        if (!value || value->empty()) {
            valid = false;
        } else if (key == "user") {
            filter.user = *value;
        } else if (key == "object") {
            filter.object = *value;
        } else if (key == "since" || key == "until") {
            const std::optional<std::int64_t> at = auditTime(*value);
            // A time that does not parse leaves the filter's bound empty, but valid is already
            // false, so the query never runs.
            valid = valid && at;
            (key == "since" ? filter.since : filter.until) = at;
        } else if (key == "outcome" && (*value == "ok" || *value == "failed")) {
            filter.ok = *value == "ok";
        } else {
            valid = false;
        }
    }
    if (!valid) return fail(reply, oxstatus::kTaskInvalid, kAuditUsage);
    for (const AuditRecord& r : queryAuditRecords(ctx.store, filter)) {
        char status[16];
        // Fixed width, so every line keeps the same field layout for scripts.
        std::snprintf(status, sizeof status, "0x%08X", static_cast<unsigned>(r.status));
        // Each free-text field is percent-encoded, so a space or '=' inside a user name or detail
        // cannot break splitting at spaces.
        std::string line = std::to_string(r.id) + " " + utcTime(r.at) + " user=" + percentEncoded(r.user) +
                           " address=" + percentEncoded(r.address) + " command=" + percentEncoded(r.command) +
                           " object=" + percentEncoded(r.object) + " outcome=" + (r.ok ? "ok" : "failed") +
                           " status=" + status + " detail=" + percentEncoded(r.detail);
        reply.out.add("record", AznAttrValue::string(line));
        reply.lines.push_back(std::move(line));
    }
}

void serverList(CommandContext& ctx, const Args&, TaskReply& reply) {
    for (std::string& name : knownServers(ctx)) {
        reply.out.add(oxattr::kServerId, AznAttrValue::string(name));
        reply.lines.push_back(std::move(name));
    }
}

void serverShow(CommandContext& ctx, const Args& args, TaskReply& reply) {
    // The name is checked before any lookup; knownServer also finds this server when it is not in
    // the store.
    std::optional<ServerRecord> r = oxwire::isValidDirectoryName(args[0]) ? knownServer(ctx, args[0]) : std::nullopt;
    if (!r) return fail(reply, oxstatus::kServerUnknown, "no server " + printable(args[0]) + " is registered");
    const std::pair<const char*, std::string> texts[] = {{oxattr::kServerId, r->name},
                                                          {oxattr::kDescription, r->description},
                                                          {oxattr::kUserId, r->principal},
                                                          {oxattr::kHost, r->host}};
    for (const auto& [name, value] : texts) {
        reply.lines.push_back(std::string(name) + ": " + value);
        reply.out.add(name, AznAttrValue::string(value));
    }
    // listen is a bool widened to 0 or 1 here.
    const std::pair<const char*, std::uint32_t> numbers[] = {
        {oxattr::kPort, r->port}, {oxattr::kMode, r->mode}, {oxattr::kVersion, r->version}, {oxattr::kListen, r->listen}};
    for (const auto& [name, value] : numbers) {
        reply.lines.push_back(std::string(name) + ": " + std::to_string(value));
        reply.out.add(name, AznAttrValue::number(value));
    }
    if (isThisServer(ctx.server, r->name)) reply.lines.push_back("this is the management server answering");
}

// The user named by a task's argument; nullopt with the refusal in reply.
std::optional<Principal> taskUser(CommandContext& ctx, const std::string& userId, TaskReply& reply) {
    // An invalid id is reported as an unknown user, the same as a missing one.
    std::optional<Principal> p = oxwire::isValidDirectoryName(userId) ? ctx.store.findPrincipal(userId) : std::nullopt;
    if (!p) fail(reply, oxstatus::kUserUnknown, "no user " + printable(userId) + " in this domain");
    return p;
}

// Whether the account is locked out after failed logins, until when, and the failures counted.
void userLockout(CommandContext& ctx, const Args& args, TaskReply& reply) {
    std::optional<Principal> p = taskUser(ctx, args[0], reply);
    if (!p) return;
    const bool locked = lockoutState(ctx.store, *p, static_cast<std::int64_t>(std::time(nullptr))) == Lockout::Active;
    reply.lines.push_back(std::string("locked: ") + (locked ? "yes" : "no"));
    reply.out.add("locked", AznAttrValue::number(locked ? 1ul : 0ul));
    if (locked) {
        // 0: the lock lasts until someone lifts it.
        const std::int64_t end = lockoutEnd(ctx.store, *p).value_or(0);
        reply.lines.push_back("locked until: " + (end ? utcTime(end) : std::string("unlocked by an administrator")));
        reply.out.add("lockeduntil", AznAttrValue::number(static_cast<unsigned long>(end)));
    }
    reply.lines.push_back("failed logins: " + std::to_string(p->failedLogins));
    reply.out.add("failedlogins", AznAttrValue::number(static_cast<unsigned long>(p->failedLogins)));
}

// Ends a lockout and clears the failure count, leaving the account's other state as it is.
void userUnlock(CommandContext& ctx, const Args& args, TaskReply& reply) {
    std::optional<Principal> p = taskUser(ctx, args[0], reply);
    if (!p) return;
    // lockedAt and failedLogins are read from the copy fetched before clearing, so the reply and
    // log report the state the unlock ended.
    const bool locked = p->lockedAt.has_value();
    ctx.store.clearLoginFailures(p->id);
    reply.lines.push_back("user " + p->loginId + (locked ? " unlocked" : " was not locked") + "; " +
                          std::to_string(p->failedLogins) + " failed logins cleared");
    if (ctx.server.log)
        ctx.server.log->write("unlock user=%s principal=%s was-locked=%s failed-logins=%lld",
                              printable(p->loginId).c_str(), printable(ctx.principal.loginId).c_str(),
                              locked ? "yes" : "no", static_cast<long long>(p->failedLogins));
}

// A login session for the caller (login_sessions.h): what `oxadmin login` keeps. The session is
// a secret: it goes to the caller alone and is never logged.
void sessionIssue(CommandContext& ctx, const Args&, TaskReply& reply) {
    const auto now = static_cast<std::uint64_t>(std::time(nullptr));
    // Without a master key, or when issueSession returns nothing, the caller gets kSessionRefused.
    std::string session = ctx.server.masterKey
                              ? issueSession(*ctx.server.masterKey, ctx.server.domain, ctx.principal.loginId, now)
                              : std::string();
    if (session.empty()) return fail(reply, oxstatus::kSessionRefused, "no login session can be made");
    reply.lines.push_back("session: " + session);
    // The expiry printed and returned comes from the same now used to issue the session.
    reply.lines.push_back("expires: " + utcTime(static_cast<std::int64_t>(now + kSessionLifetime)));
    reply.out.add("expires", AznAttrValue::number(static_cast<unsigned long>(now + kSessionLifetime)));
    if (ctx.server.log) ctx.server.log->write("session issued principal=%s", printable(ctx.principal.loginId).c_str());
}

// The table's order is the order help and taskUsages list tasks. The names are lower-case, which
// matches and help rely on when comparing lowered input. Only trace set, user unlock and session
// issue have changes set.
constexpr Task kTasks[] = {
    {"help", "[<task>]", "lists the tasks, or describes those whose name begins with <task>", 0, 2, help},
    {"trace show", "", "shows this server's trace levels (components bca, ras, oxmgrd, rvc)", 0, 0, traceShow},
    {"trace set", "<component>[.<sub>] <level>",
     "sets a trace level (0 to 9) of this server, until it stops or the level is set again", 2, 2, traceSet, true},
    {"stats", "", "counts the commands this server answered since it started, per command", 0, 0, stats},
    {"audit", "[<count>] [user=<user>] [object=<name>] [since=<time>] [until=<time>] [outcome=ok|failed]",
     "shows the domain's newest audit records (default 20, at most 1000), those that match the filters", 0, 6,
     audit},
    {"server list", "", "lists the servers registered in the domain", 0, 0, serverList},
    {"server show", "<server>", "shows a registered server", 1, 1, serverShow},
    {"user lockout", "<user>", "shows whether a user is locked out after failed logins, and until when", 1, 1,
     userLockout},
    {"user unlock", "<user>", "ends a user's lockout and clears the failed logins counted", 1, 1, userUnlock, true},
    {"session issue", "", "a login session for the caller, valid 8 hours (what oxadmin login keeps)", 0, 0,
     sessionIssue, true},
};

// The number of leading words of text that name task; 0 when they do not.
std::size_t matches(const Task& task, const Args& text) {
    const Args name = words(task.name);
    // Input shorter than the name cannot match. Each input word is lowercased and compared whole,
    // so "tr show" matches nothing.
    if (text.size() < name.size()) return 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (lower(text[i]) != name[i]) return 0;
    return name.size();
}

void help(CommandContext&, const Args& args, TaskReply& reply) {
    for (const Task& t : kTasks) {
        const Args name = words(t.name);
        // Prefix matching works by whole words. "help" lists all tasks; "help trace" lists trace
        // show and trace set; "help user unlock" lists one. Three or more words never get here
        // because maxArgs is 2.
        bool wanted = args.size() <= name.size();
        for (std::size_t i = 0; wanted && i < args.size(); ++i) wanted = lower(args[i]) == name[i];
        if (!wanted) continue;
        reply.lines.push_back(usageOf(t) + " - " + t.description);
        reply.out.add("task", AznAttrValue::string(usageOf(t)));
    }
    // Nothing matched: the reply becomes a failure, not an empty list.
    if (reply.lines.empty()) fail(reply, oxstatus::kTaskUnknown, "no task begins with that; help lists the tasks");
}

// The task the most leading words of all name, and how many words that is; NULL when none.
const Task* findTask(const Args& all, std::size_t& used) {
    const Task* task = nullptr;
    used = 0;
    // The strict > keeps the longest match. Example "trace set oxmgrd 5": trace show gives 0,
    // trace set gives 2, so used is 2 and the arguments are "oxmgrd 5".
    for (const Task& t : kTasks)
        if (std::size_t n = matches(t, all); n > used) {
            task = &t;
            used = n;
        }
    return task;
}

}  // namespace

bool taskChanges(const std::string& text) {
    const Args all = words(text);
    std::size_t used = 0;
    const Task* task = findTask(all, used);
    // Never underflows: used is at most all.size(), because matches refuses input shorter than a
    // name.
    const std::size_t args = all.size() - used;
    // A text that names no task, or has a wrong argument count, counts as changing too, so only a
    // well-formed task with changes false is treated as a read.
    return !task || args < task->minArgs || args > task->maxArgs || task->changes;
}

TaskReply runTask(CommandContext& ctx, const std::string& text) {
    TaskReply reply;
    const Args all = words(text);
    std::size_t used = 0;
    const Task* task = findTask(all, used);
    if (!task) {
        // A known first word: the task's arguments are wrong, say how they go.
        for (const Task& t : kTasks)
            if (!all.empty() && lower(all[0]) == words(t.name)[0]) fail(reply, oxstatus::kTaskInvalid, "usage: " + usageOf(t));
        // No first word matched, or the text was empty: unknown task.
        if (reply.lines.empty())
            fail(reply, oxstatus::kTaskUnknown,
                 (all.empty() ? std::string("no task given") : "unknown task " + printable(all[0])) +
                     "; help lists the tasks");
        return reply;
    }
    const Args args(all.begin() + static_cast<std::ptrdiff_t>(used), all.end());
    // Example "server show" with no name: 0 arguments against a minimum of 1, so the reply is the
    // usage line.
    if (args.size() < task->minArgs || args.size() > task->maxArgs) {
        fail(reply, oxstatus::kTaskInvalid, "usage: " + usageOf(*task));
        return reply;
    }
    task->run(ctx, args, reply);
    return reply;
}

// The same order as kTasks, which is what the task-list command sends for this server.
std::vector<std::string> taskUsages() {
    std::vector<std::string> out;
    for (const Task& t : kTasks) out.push_back(usageOf(t));
    return out;
}

}  // namespace oxmgrd

/*
 * Relays a task text to another registered server and turns its answer, or the failure to reach
 * it, into a TaskReply. relayToOther runs before the command's transaction. It looks up the target
 * record in a short read transaction of its own, then calls relayTask. relayTask binds with this
 * server's certificate under short time-outs, sends the encoded task and decodes the reply. The
 * outcome lands in Prepared for the handler to report.
 */
#include "oxmgrd/commands/task_relay.h"

#include "oxmgrd/commands/command_request.h"
#include "oxmgrd/domain/server_registry.h"
#include "runtime/mts/buffer.h"
#include "runtime/mts/client.h"
#include "runtime/mts/environment.h"
#include "runtime/svc/statuses.h"
#include "wire/decision_protocol.h"
#include "wire/directory_names.h"

namespace oxmgrd {

namespace {

// A relayed task holds its command's transaction open: it gets a few seconds, not the client's
// whole read time-out.
constexpr int kConnectSeconds = 3;
constexpr int kAnswerSeconds = 10;

// Every failure to reach the target, or to understand its answer, reports kServerUnreachable with
// one line saying why; only bind refusals narrow the status afterwards.
TaskReply unreachable(const std::string& why) {
    TaskReply reply;
    reply.status = oxstatus::kServerUnreachable;
    reply.lines.push_back(why);
    return reply;
}

}  // namespace

TaskReply relayTask(const ServerIdentity& server, const ServerRecord& target, const std::string& text) {
    // A missing runtime or an empty key file leaves no certificate to present, so no connection is
    // attempted.
    if (!server.runtime || server.runtime->keyFile.empty())
        return unreachable("this server has no certificate to relay tasks with");
    // A target not marked as listening, or with port 0 or no host, cannot be dialed.
    if (!target.listen || target.port == 0 || target.host.empty())
        return unreachable(target.name + " does not listen for tasks");
    MTSEnvironment env;
    env.setKeyringFile(server.runtime->keyFile.c_str());
    env.setKeyringStashFile(server.runtime->stashFile.c_str());
    env.setConnectTimeout(kConnectSeconds);
    env.setReadTimeout(kAnswerSeconds);
    MTSCertificateAuthn authn(server.domain);
    MTSClient client(env, MTS_AUTHN_CERTIFICATE, &authn, 0, target.host.c_str(), target.port, 0, 0);
    const std::string where = target.host + ":" + std::to_string(target.port);
    // A nonzero bind status is a failure; lastFailure appends the transport's own reason when
    // there is one, giving e.g. "name at host:port refused or did not answer: reason".
    if (std::uint32_t status = client.bindToServer()) {
        const std::string& why = client.lastFailure();
        TaskReply reply = unreachable(target.name + " at " + where + " refused or did not answer" +
                                      (why.empty() ? "" : ": " + why));
        // Authorization and configuration refusals keep their own status so they can be told apart
        // from an unreachable host.
        if (status == oxstatus::kNotAuthorized || status == oxstatus::kClientNotConfigured) reply.status = status;
        return reply;
    }
    const std::vector<std::uint8_t> body = oxdecide::encodeTask({text});
    MTSBuffer request(MTSBufferID(oxdecide::kServiceId, 0, 0), 0, nullptr);
    request.setBufferNoCopy(body.data(), body.size());
    MTSBuffer answer;
    std::uint32_t status = client.call(request, answer);
    // Unbinding comes before the status check, so the session is closed whether or not the call
    // succeeded.
    client.unbind();
    if (status != 0) return unreachable(target.name + " at " + where + " did not answer the task");
    oxdecide::TaskReply decoded;
    // The answer bytes are decoded through a view over answer's buffer, which is still alive here.
    status = oxdecide::decodeTaskReply(
        std::string_view(reinterpret_cast<const char*>(answer.getBuffer()), answer.getLength()), decoded);
    if (status != 0) return unreachable(target.name + " answered what is not a task reply");
    TaskReply reply;
    reply.status = decoded.status;
    reply.lines = std::move(decoded.lines);
    return reply;
}

// Returns without touching out (relayed stays false) when serverid is empty, is not a valid name,
// names this server or names no registered server.
void relayToOther(Store& store, const RVObject& request, const ServerIdentity& server, const std::string& text,
                  Prepared& out) {
    const std::string name = textOf(request, oxattr::kServerId);
    if (name.empty() || !oxwire::isValidDirectoryName(name) || isThisServer(server, name)) return;
    std::optional<ServerRecord> target;
    {
        // The read transaction ends with this block, before the network call, so no store lock is
        // held while waiting on the target.
        Transaction tx(store, false);
        target = findServer(store, name);
    }
    if (!target) return;  // the handler refuses it
    TaskReply reply = relayTask(server, *target, text);
    // relayed is set even when relayTask failed, so the handler sees the unreachable status and
    // its reason lines.
    out.relayed = true;
    out.relayedStatus = reply.status;
    out.relayedLines = std::move(reply.lines);
}

}  // namespace oxmgrd

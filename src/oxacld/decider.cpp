/*
 * Answers oxacld's clients from the policy replica. identify turns a connection's name and
 * certificate fingerprint into a Client. decide evaluates a batch of questions against one policy
 * snapshot. task runs the administrator commands status, replicate and help. decide picks its
 * snapshot through snapshotFor, which under mu_ keeps the last few distinct snapshots so a client
 * can pin a generation across batches. Explanations are built only when asked for, shared between
 * answers with an equal explanation key, and referenced from each answer by index.
 */
#include "oxacld/decider.h"

#include "policy/decision_engine.h"
#include "runtime/svc/statuses.h"

#include <chrono>
#include <ctime>
#include <unordered_map>

namespace oxacld {

namespace {

constexpr const char* kAdministrators = "administrators";

// Folds only ASCII A–Z, so the match does not depend on the locale.
bool sameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The replica's maximum duration means it has never heard from the management server. That becomes
// UINT64_MAX, which task reports as "never heard".
std::uint64_t staleMs(const oxreplica::PolicyReplica& replica) {
    const auto since = replica.sinceHeard();
    return since == std::chrono::milliseconds::max() ? UINT64_MAX : static_cast<std::uint64_t>(since.count());
}

}  // namespace

std::uint32_t Decider::identify(const std::string& loginId, const std::string& fingerprint, Client& out) const {
    // The followed management server is recognised by fingerprint alone, before any policy lookup,
    // so it is served even while the replica is empty. An empty fingerprint never matches.
    // Resetting out leaves principal 0 and server false.
    if (follower_ && !fingerprint.empty() && fingerprint == follower_->status().upstreamFingerprint) {
        out = Client{};
        out.loginId = loginId;
        out.management = out.administrator = true;  // it authorized the administrator it relays for
        return 0;
    }
    auto snapshot = replica_.snapshot();
    if (!snapshot) return oxstatus::kReplicaEmpty;
    const std::int64_t principal = snapshot->userByLogin(loginId);
    // An unknown login comes back from userByLogin as principal 0.
    if (principal == 0) return oxstatus::kClientNotConfigured;
    out.loginId = loginId;
    out.principal = principal;
    out.server = snapshot->isServerAccount(principal);
    out.administrator = false;
    // The client is an administrator when any of its groups is named "administrators", in any
    // ASCII case.
    for (const std::string& group : snapshot->user(principal)->groupNames)
        if (sameAscii(group, kAdministrators)) out.administrator = true;
    return 0;
}

std::shared_ptr<const oxpolicy::PolicySnapshot> Decider::snapshotFor(std::int64_t pin, std::uint32_t& status) {
    auto current = replica_.snapshot();
    if (!current) {
        status = oxstatus::kReplicaEmpty;
        return nullptr;
    }
    std::lock_guard lock(mu_);
    // A snapshot is added only when it differs, by pointer, from the newest one kept, so repeated
    // batches on one generation do not push older ones out. If generations 7 through 11 are seen
    // in turn, 7 is dropped, and a later pin of 7 gets kGenerationGone.
    if (recent_.empty() || recent_.front() != current) {
        recent_.push_front(current);
        if (recent_.size() > kKeptGenerations) recent_.pop_back();
    }
    // Pin 0 means the current snapshot. recent_ was still updated first, so that snapshot can be
    // pinned by a later batch.
    if (pin == 0) return current;
    for (const auto& kept : recent_)
        if (kept->generation() == pin) return kept;
    status = oxstatus::kGenerationGone;
    return nullptr;
}

oxdecide::DecideReply Decider::decide(const oxdecide::DecideRequest& request, const Client& client) {
    oxdecide::DecideReply reply;
    // staleMs is filled before any early return, so failed replies carry it too.
    reply.staleMs = staleMs(replica_);
    const auto snapshot = snapshotFor(request.pinGeneration, reply.status);
    if (!snapshot) return reply;
    reply.generation = snapshot->generation();

    oxpolicy::Subject subject;
    if (request.principal.kind == oxdecide::PrincipalKind::User) {
        subject.principalRef = snapshot->userByLogin(request.principal.loginId);
        // A request authLevel of 0 is decided at the password level.
        subject.authLevel = request.principal.authLevel ? request.principal.authLevel : oxpolicy::kPasswordAuthLevel;
        // Not decided as unauthenticated: the application named someone, and may have meant another.
        if (subject.principalRef == 0 && client.server) {
            reply.status = oxstatus::kUserUnknown;
            return reply;
        }
    }
    // A user's own session asks for itself only; a configured server for anyone of the domain.
    const bool self = request.principal.kind == oxdecide::PrincipalKind::User && client.principal != 0 &&
                      subject.principalRef == client.principal;
    if (!client.server && !self) {
        reply.status = oxstatus::kPrincipalNotAllowed;
        return reply;
    }
    subject.address = request.principal.address;

    // One engine and one clock reading serve the whole batch, so every question is judged at the
    // same moment.
    oxpolicy::DecisionEngine engine(*snapshot, subject, std::time(nullptr));
    std::unordered_map<oxpolicy::ExplanationKey, std::int32_t, oxpolicy::ExplanationKeyHash> explained;
    reply.answers.reserve(request.questions.size());
    for (const oxdecide::Question& q : request.questions) {
        const oxpolicy::Decision d = engine.decide(q.object, q.permission, q.context);
        oxdecide::Answer& a = reply.answers.emplace_back();
        a.status = d.status;
        a.permitted = d.permitted;
        // Without explain, no explanation is built and the answer's explanation field is not set.
        if (!request.explain) continue;
        auto explain = [&] {
            oxpolicy::explainDecision(engine, d, reply.explanations.emplace_back());
            return static_cast<std::int32_t>(reply.explanations.size() - 1);
        };
        // Errors get one explanation each, never shared.
        if (d.status != 0) {  // an error explains itself in its own words
            a.explanation = explain();
            continue;
        }
        // The -1 placeholder is replaced only for the first answer with a given key. Three
        // permitted answers with equal keys yield one explanation, and all three answers hold
        // index 0.
        auto [it, added] = explained.try_emplace(oxpolicy::ExplanationKey(d), -1);
        if (added) it->second = explain();
        a.explanation = it->second;
    }
    return reply;
}

oxdecide::TaskReply Decider::task(const std::string& text, const Client& client) {
    oxdecide::TaskReply reply;
    // Only administrator clients may run tasks; the followed management server counts as one.
    if (!client.administrator) {
        reply.status = oxstatus::kNotAuthorized;
        return reply;
    }
    // Task names match exactly and case-sensitively.
    if (text == "status") {
        const std::int64_t generation = replica_.generation();
        reply.lines.push_back("generation " + std::to_string(generation));
        const std::uint64_t stale = staleMs(replica_);
        reply.lines.push_back(stale == UINT64_MAX ? "never heard from the management server"
                                                  : "heard from the management server " + std::to_string(stale) +
                                                        " ms ago");
        if (follower_) {
            const oxreplica::Follower::Status s = follower_->status();
            reply.lines.push_back("snapshots " + std::to_string(s.snapshots) + ", changes " +
                                  std::to_string(s.changes) + ", failures " + std::to_string(s.failures));
            if (!s.lastFailure.empty()) reply.lines.push_back("last failure: " + s.lastFailure);
        }
    } else if (text == "replicate") {
        // Without a follower, nothing is asked. The line reports the generation held as the reply
        // is built.
        if (follower_) follower_->catchUpNow();
        reply.lines.push_back("catching up with the management server from generation " +
                              std::to_string(replica_.generation()));
    } else if (text == "help") {
        reply.lines = {"status: the policy generation held and how long since the management server answered",
                       "replicate: ask the management server for changes now"};
    } else {
        // Unknown text gets kTaskUnknown and no lines.
        reply.status = oxstatus::kTaskUnknown;
    }
    return reply;
}

}  // namespace oxacld

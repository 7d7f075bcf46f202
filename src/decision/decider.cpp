/*
 * Asks a batch of authorization questions of the configured servers over connections that stay
 * open between batches, one Replica per server in rank order. decide holds the mutex for the whole
 * batch, has pick choose a server, and has askAll send the batch in parts of at most kMaxPart
 * questions. Each part goes through exchange, which binds on first use, calls and decodes, and
 * drops the connection on any failure so the next use binds again. What the parts return is merged
 * into one Outcome, with explanation indexes moved to point into the merged list.
 */
#include "decision/decider.h"

#include "adminapi/frame/api_call.h"
#include "runtime/mts/buffer.h"
#include "runtime/mts/client.h"
#include "runtime/mts/environment.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"

#include <algorithm>
#include <string_view>

namespace oxdecision {

namespace {

// Trace sub-component number of the decision family, used on every trace line here.
constexpr unsigned kSub = static_cast<unsigned>(OxFamily::Decision);

// The decision service's buffer id; oxacld tells bodies apart by their own first bytes.
const MTSBufferID& decisionService() {
    // One buffer id shared by every request.
    static const MTSBufferID id(518, 1, 0);
    return id;
}

// The bind of a configured server: its certificate is its identity, so no user and no password.
class CertificateBind : public MTSAuthnInfo {
public:
    // Keeps a copy of the configured domain, which the client asks for through getAuthnInfo on
    // each bind.
    explicit CertificateBind(std::string domain) : domain_(std::move(domain)) {}
    std::uint32_t getAuthnInfo(const MTSClient&, ZUTF8String_6_0& userid, ZUTF8String_6_0& password,
                               ZUTF8String_6_0& domain) override {
        userid = ZUTF8String_6_0("");
        password = ZUTF8String_6_0("");
        domain = ZUTF8String_6_0(domain_.c_str());
        return 0;
    }

private:
    std::string domain_;
};

// A reply that fits its part: an answer per question, from the generation the part was pinned
// to (the decoder has checked that every explanation named exists).
bool fits(const oxdecide::DecideReply& reply, std::size_t questions, std::int64_t pin) {
    // A pin of 0 marks the first part, which accepts any generation; a later part must come back
    // with the pinned one. Three questions answered with two answers never fit.
    return reply.answers.size() == questions && (pin == 0 || reply.generation == pin);
}

}  // namespace

struct Decider::Replica {
    // Builds the client but does not connect; the first exchange binds. The deadline serves as
    // both the connect and the read timeout.
    Replica(const Config& config, const ReplicaAddress& address)
        : name(address.host + ":" + std::to_string(address.port)), authn(config.domain) {
        MTSEnvironment env;
        env.setServer(address.host.c_str());
        env.setServerPort(address.port);
        env.setKeyringFile(config.keyFile.c_str());
        env.setKeyringStashFile(config.stashFile.c_str());
        env.setLocalDomainName(config.domain.c_str());
        env.setConnectTimeout(config.deadlineSeconds);
        env.setReadTimeout(config.deadlineSeconds);
        client = std::make_unique<MTSClient>(env, oxdecide::kCertificateBind, &authn, 0, address.host.c_str(),
                                             address.port, 0, 0);
    }

    const std::string name;  // "host:port", for trace lines and messages
    // Declared before client and handed to it by address; members are destroyed in reverse order,
    // so the client is gone before authn is.
    CertificateBind authn;
    std::unique_ptr<MTSClient> client;
    // Set after a successful bindToServer and cleared by drop, so exchange binds only when it
    // needs to.
    bool bound = false;
    // A default time point is never later than now, so a new replica can be picked at once.
    Clock::time_point leftAloneUntil{};
    std::string failure;  // the transport's account of the last failed connection
};

Decider::Decider(Config config) : config_(std::move(config)) {
    // replicas_ follows the order of config_.replicas, which readConfig sorted by rank; pick and
    // the tried flags in decide rely on the same indexes.
    for (const ReplicaAddress& address : config_.replicas)
        replicas_.push_back(std::make_unique<Replica>(config_, address));
}

// close takes the mutex, so destruction waits for a running batch to end.
Decider::~Decider() { close(); }

void Decider::close() {
    std::lock_guard<std::mutex> lock(mu_);
    // Every replica is dropped, whether bound or not.
    for (auto& replica : replicas_) drop(*replica);
}

void Decider::drop(Replica& replica) {
    replica.client->unbind();
    replica.bound = false;
}

Decider::Replica* Decider::pick(const std::vector<bool>& tried, Clock::time_point now, std::size_t& index) {
    // The first pass honours leftAloneUntil and the second ignores it. With A left alone and B
    // not, B is picked; with both left alone, A is picked because it ranks first and is not yet
    // tried.
    for (bool anyway : {false, true})
        for (std::size_t i = 0; i < replicas_.size(); ++i)
            if (!tried[i] && (anyway || replicas_[i]->leftAloneUntil <= now)) {
                index = i;
                return replicas_[i].get();
            }
    return nullptr;
}

std::uint32_t Decider::exchange(Replica& replica, const std::vector<std::uint8_t>& body,
                                oxdecide::DecideReply& reply) {
    std::uint32_t status = 0;
    // status stays 0 when already bound, so the call below runs; a failed bind skips both the call
    // and the decode.
    if (!replica.bound && (status = replica.client->bindToServer()) == 0) replica.bound = true;
    MTSBuffer answer;
    if (status == 0) {
        MTSBuffer request(decisionService(), 0, nullptr);
        request.setBufferNoCopy(body.data(), body.size());
        status = replica.client->call(request, answer);
    }
    if (status == 0)
        status = oxdecide::decodeDecideReply(
            std::string_view(reinterpret_cast<const char*>(answer.getBuffer()), answer.getLength()), reply);
    // A failure at any stage records the transport's account before dropping, so decide can report
    // it.
    if (status != 0) {
        replica.failure = replica.client->lastFailure();
        drop(replica);
    }
    return status;
}

Decider::Result Decider::askAll(Replica& replica, const oxdecide::Principal& principal, bool explain,
                                std::span<const oxdecide::Question> questions, Outcome& out, std::uint32_t& status) {
    // Clears what an earlier replica may have left after failing part-way, so a new attempt starts
    // from nothing.
    out.answers.clear();
    out.explanations.clear();
    out.answers.reserve(questions.size());
    out.generation = 0;
    out.staleMs = 0;
    replica.failure.clear();
    oxdecide::DecideRequest request;
    request.explain = explain;
    request.principal = principal;
    for (std::size_t first = 0; first < questions.size(); first += oxdecide::kMaxPart) {
        const std::size_t count = std::min<std::size_t>(oxdecide::kMaxPart, questions.size() - first);
        // out.generation is 0 until the first part's reply sets it. With kMaxPart = N, a batch of
        // 2N+1 questions goes as three parts, the second and third pinned to the first reply's
        // generation.
        request.pinGeneration = out.generation;  // 0 for the first part: the latest the server holds
        request.questions.assign(questions.begin() + static_cast<std::ptrdiff_t>(first),
                                 questions.begin() + static_cast<std::ptrdiff_t>(first + count));
        RV_TRACE(bca_svc_handle, kSub, OX_DETAIL_LEVEL, "decision: questions %zu to %zu to %s, generation %lld",
                 first, first + count - 1, replica.name.c_str(), static_cast<long long>(request.pinGeneration));
        oxdecide::DecideReply reply;
        // A failed transport, bind or decode means the replica failed, not that the batch was
        // refused, so another replica may be asked.
        if ((status = exchange(replica, oxdecide::encodeDecide(request), reply)) != 0) return Result::ReplicaFailed;
        status = reply.status;
        // A server holding no policy yet counts as a failed server so the next one is tried.
        if (status == oxstatus::kReplicaEmpty) return Result::ReplicaFailed;
        if (status == oxstatus::kGenerationGone) return Result::GenerationGone;
        // Any other non-zero reply status refuses the whole batch; no other server is asked.
        if (status != 0) return Result::Refused;
        if (!fits(reply, count, request.pinGeneration)) {
            // Answers that cannot be matched to the questions are no answers at all.
            status = oxstatus::kDecodeInvalid;
            // The connection is dropped here because exchange succeeded and did not drop it.
            drop(replica);
            return Result::ReplicaFailed;
        }
        // Only the first part sets the generation; fits has already checked that later parts match
        // it.
        if (first == 0) out.generation = reply.generation;
        // The batch is reported as stale as its stalest part.
        out.staleMs = std::max(out.staleMs, reply.staleMs);
        // Each reply numbers its explanations from 0. Adding the count already gathered makes them
        // index the whole batch: after 3 explanations, a later answer's explanation 1 becomes 4. A
        // negative value means no explanation and is left unchanged.
        const auto offset = static_cast<std::int32_t>(out.explanations.size());
        for (oxdecide::Answer& a : reply.answers) {
            if (a.explanation >= 0) a.explanation += offset;
            out.answers.push_back(a);
        }
        // Appended after the offset was taken, so the shifted indexes land on these entries.
        std::move(reply.explanations.begin(), reply.explanations.end(), std::back_inserter(out.explanations));
    }
    return Result::Answered;
}

Outcome Decider::decide(const oxdecide::Principal& principal, bool explain,
                        std::span<const oxdecide::Question> questions) {
    std::lock_guard<std::mutex> lock(mu_);
    Outcome out;
    // One flag per replica, indexed like replicas_; pick fills in index so the right flag can be
    // set.
    std::vector<bool> tried(replicas_.size());
    int gone = 0;
    std::size_t index = 0;
    while (Replica* replica = pick(tried, Clock::now(), index)) {
        std::uint32_t status = 0;
        switch (askAll(*replica, principal, explain, questions, out, status)) {
        case Result::Answered:
            // A success clears the replica's back-off and any reason left by replicas that failed
            // before it.
            replica->leftAloneUntil = {};
            out.why.clear();
            out.whyStatus = 0;
            return out;
        case Result::ReplicaFailed:
            // A failed replica is not picked again in this batch and is left alone for
            // retrySeconds in later batches; its name and failure become out.why in case no one
            // answers, such as "acl1:7136: " followed by the transport's account.
            tried[index] = true;
            replica->leftAloneUntil = Clock::now() + std::chrono::seconds(config_.retrySeconds);
            out.whyStatus = status;
            out.why = replica->failure.empty() ? replica->name : replica->name + ": " + replica->failure;
            RV_TRACE(bca_svc_handle, kSub, OX_API_LEVEL, "decision: %s failed (0x%08X); left alone for %d s",
                     replica->name.c_str(), status, config_.retrySeconds);
            continue;
        case Result::GenerationGone:
            RV_TRACE(bca_svc_handle, kSub, OX_API_LEVEL, "decision: %s no longer holds generation %lld (%s)",
                     replica->name.c_str(), static_cast<long long>(out.generation),
                     gone == 0 ? "asking again" : "giving up");
            // The first time, tried is not set, so the loop re-asks from the start; askAll resets
            // the generation, so the first part is unpinned again. A second loss of generation
            // ends the batch with that status.
            if (++gone < 2) continue;
            break;
        case Result::Refused:
            break;
        }
        // Reached for a refusal or a second lost generation: the batch fails with the server's
        // status and no answers, and why names that server.
        out.status = status;
        out.answers.clear();
        out.explanations.clear();
        out.why = replica->name;
        out.whyStatus = status;
        return out;
    }
    // No server answered: every question is denied, none is left undecided.
    out.status = oxstatus::kDecisionUnavailable;
    out.generation = 0;
    out.staleMs = UINT64_MAX;
    out.answers.assign(questions.size(), oxdecide::Answer{oxstatus::kDecisionUnavailable, false, -1});
    out.explanations.clear();
    return out;
}

}  // namespace oxdecision

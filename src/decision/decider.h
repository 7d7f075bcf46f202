// The application's side of the decision protocol: one connection per authorization server of
// the configuration, opened on first use and kept, and a batch asked of the servers in rank
// order.
//
// A server whose connection, bind or call fails, or that holds no policy yet, is left alone for
// retry-seconds and the next is asked; when every server is left alone, each is tried once more
// before the batch is given up, and then every question is denied as unavailable: a decision is
// never permitted by default. A batch larger than one call carries is sent in parts to the server
// that answered the first, each later part pinned to the first part's generation, so that every
// answer comes from one policy; a server that no longer holds that generation has the batch
// asked again from the start (once).
#pragma once

#include "decision/decider_config.h"
#include "runtime/azn/attrlist.h"
#include "wire/decision_protocol.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace oxdecision {

// The answers to one batch.
struct Outcome {
    // 0: answered; kDecisionUnavailable: no server answered (every answer a denial with that
    // status); otherwise the status a server refused the whole batch with (no answers).
    std::uint32_t status = 0;
    std::int64_t generation = 0;
    std::uint64_t staleMs = UINT64_MAX;  // the largest of the parts; UINT64_MAX: never heard, or none answered
    std::vector<oxdecide::Answer> answers;  // in question order; explanations index the whole batch's
    std::vector<AznAttrList> explanations;
    // For kDecisionUnavailable: the last server that failed ("acl1:7136", and the transport's
    // account when it has one) and its status; for a refusal, the server that refused.
    std::string why;
    std::uint32_t whyStatus = 0;
};

class Decider {
public:
    explicit Decider(Config config);
    ~Decider();
    Decider(const Decider&) = delete;
    Decider& operator=(const Decider&) = delete;

    // Decides questions for principal; batches of all threads take turns.
    Outcome decide(const oxdecide::Principal& principal, bool explain, std::span<const oxdecide::Question> questions);
    // Ends every connection; the next batch connects again.
    void close();

    const Config& config() const { return config_; }

private:
    struct Replica;
    using Clock = std::chrono::steady_clock;
    enum class Result { Answered, ReplicaFailed, GenerationGone, Refused };

    // The next server to ask: the first by rank that is neither tried nor left alone, else the
    // first not tried; NULL when every one has been tried.
    Replica* pick(const std::vector<bool>& tried, Clock::time_point now, std::size_t& index);
    // The whole batch asked of one server, part by part, into out.
    Result askAll(Replica& replica, const oxdecide::Principal& principal, bool explain,
                  std::span<const oxdecide::Question> questions, Outcome& out, std::uint32_t& status);
    // One part: 0 and the decoded reply, or the transport's, the bind's or the decoder's status
    // (the connection is then dropped).
    std::uint32_t exchange(Replica& replica, const std::vector<std::uint8_t>& body, oxdecide::DecideReply& reply);
    void drop(Replica& replica);

    const Config config_;
    std::mutex mu_;  // one batch at a time on the connections
    std::vector<std::unique_ptr<Replica>> replicas_;
};

}  // namespace oxdecision

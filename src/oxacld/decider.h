// oxacld's answers: decisions from the replica's policy with the one decision engine, for the
// client a connection is bound to, and the tasks an administrator may run on it.
#pragma once

#include "replica/follower.h"
#include "replica/policy_replica.h"
#include "wire/decision_protocol.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace oxacld {

// Who a connection is, looked up again in the policy at every call (an account removed from the
// domain loses its access with the generation that removes it).
struct Client {
    std::string loginId;  // the certificate's common name
    std::int64_t principal = 0;
    bool server = false;         // a configured server: may ask for any principal
    bool administrator = false;  // may run tasks
    bool management = false;     // the management server this one follows, relaying tasks
};

class Decider {
public:
    Decider(oxreplica::PolicyReplica& replica, oxreplica::Follower* follower)
        : replica_(replica), follower_(follower) {}

    // The client of a certificate: the management server this one follows (known by its
    // certificate's fingerprint), or the account of its name in the current policy. 0,
    // kReplicaEmpty, or kClientNotConfigured.
    std::uint32_t identify(const std::string& loginId, const std::string& fingerprint, Client& out) const;

    oxdecide::DecideReply decide(const oxdecide::DecideRequest& request, const Client& client);
    oxdecide::TaskReply task(const std::string& text, const Client& client);

private:
    // The snapshot a batch is decided from: the current one, or the pinned generation while it is
    // still held; null with kGenerationGone or kReplicaEmpty in status.
    std::shared_ptr<const oxpolicy::PolicySnapshot> snapshotFor(std::int64_t pin, std::uint32_t& status);

    static constexpr std::size_t kKeptGenerations = 4;

    oxreplica::PolicyReplica& replica_;
    oxreplica::Follower* follower_;
    std::mutex mu_;  // guards recent_
    std::deque<std::shared_ptr<const oxpolicy::PolicySnapshot>> recent_;  // newest first
};

}  // namespace oxacld

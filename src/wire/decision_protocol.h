// The decision protocol between applications and authorization servers (oxacld), and the task
// relay from the management server to an authorization server: compact binary bodies carried in
// the transport's call and reply frames (docs/decision-protocol.md). It is not the
// administration protocol: a decision is a status and an outcome, and an explanation travels
// only when asked for, once for all the decisions it explains alike.
//
// Every decoder checks each count and length against the bytes left before it allocates, and
// returns 0 or a kDecode* status (statuses.h); a bad body is never a crash, and out is filled only
// when the whole body decodes. The encoding is canonical: a decoded body encodes back to its bytes.
#pragma once

#include "runtime/azn/attrlist.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace oxdecide {

// The transport's bind method of a client known by its certificate alone (no password).
inline constexpr int kCertificateBind = 4;

// The most decisions one call carries; larger batches are sent in parts, each pinned to the
// generation the first part was answered from.
inline constexpr std::uint32_t kMaxPart = 16384;

enum class PrincipalKind : std::uint8_t { Unauthenticated = 0, User = 1 };

// The principal a batch is decided for.
struct Principal {
    PrincipalKind kind = PrincipalKind::Unauthenticated;
    std::string loginId;           // for User
    std::uint32_t authLevel = 0;   // 0: the level of a password login for a user, none otherwise
    std::string address;           // the principal's IP address, for POP network levels; empty: none
};

// One question: the object, the permission string and an optional application context.
struct Question {
    std::string_view object;
    std::string_view permission;
    const AznAttrList* context = nullptr;  // none when NULL; every value travels as it is
};

struct DecideRequest {
    std::int64_t pinGeneration = 0;  // 0: the latest the server holds
    bool explain = false;
    Principal principal;
    std::vector<Question> questions;  // views into the bytes decoded (and into contexts)
};

// The caller splits a batch into parts of at most kMaxPart questions: the decoder refuses more.
std::vector<std::uint8_t> encodeDecide(const DecideRequest& request);
// Views point into bytes, which must outlive out; application contexts are appended to contexts
// (those already there stay where they are). On failure out is left as it was and contexts loses
// only what this call added.
std::uint32_t decodeDecide(std::string_view bytes, DecideRequest& out, std::deque<AznAttrList>& contexts);

struct Answer {
    std::uint32_t status = 0;  // 0: decided; otherwise why the question could not be (denied)
    bool permitted = false;
    std::int32_t explanation = -1;  // index into DecideReply::explanations; -1: none
};

struct DecideReply {
    std::uint32_t status = 0;       // 0, or why the whole batch was refused (answers then empty)
    std::int64_t generation = 0;    // the policy generation every answer comes from
    std::uint64_t staleMs = 0;      // how long since the server last heard from upstream (0: current)
    std::vector<Answer> answers;    // in question order
    std::vector<AznAttrList> explanations;  // each distinct explanation once
};

std::vector<std::uint8_t> encodeDecideReply(const DecideReply& reply);
std::uint32_t decodeDecideReply(std::string_view bytes, DecideReply& out);

// A task the management server relays to an authorization server ("status", "replicate").
struct TaskRequest {
    std::string task;
};
struct TaskReply {
    std::uint32_t status = 0;  // 0, or why the task failed
    std::vector<std::string> lines;
};

std::vector<std::uint8_t> encodeTask(const TaskRequest& request);
std::uint32_t decodeTask(std::string_view bytes, TaskRequest& out);
std::vector<std::uint8_t> encodeTaskReply(const TaskReply& reply);
std::uint32_t decodeTaskReply(std::string_view bytes, TaskReply& out);

// What a call body is, from its magic and version alone: a decision batch, a task, or neither
// (replies and anything shorter than a header are neither).
enum class BodyKind { Decide, Task, Unknown };
BodyKind bodyKind(std::string_view bytes);

}  // namespace oxdecide

/*
 * Drives every policy setter and getter from one OxPolicy table entry. The setter runs
 * call.start's checks, then the policy's rules in order, copies the caller's values into the
 * command's value through the slot list, and sends policySet. The getter requires context, userid
 * and every out-argument, sends policyGet, and copies the reply back through the same slots. field
 * is the mapping both directions share, so a table's slot order is the caller's argument order.
 * The time-of-day policy alone travels as text: formatted on set, scanned on get.
 */
#include "adminapi/directory/policy_call.h"

#include "adminapi/protocol/command_protocol.h"
#include "runtime/svc/statuses.h"

namespace {

// The field of the command's value (or of the time-of-day window) a slot stands for.
std::uint32_t& field(OxSlot slot, oxpol::Value& v, oxpol::TimeOfDay& window) {
    switch (slot) {
        case OxSlot::Number: return v.number;
        case OxSlot::Disable: return v.disable;
        case OxSlot::Unlimited: return v.unlimited;
        case OxSlot::Displace: return v.displace;
        case OxSlot::Allowed: return v.allowed;
        case OxSlot::Days: return window.days;
        case OxSlot::Start: return window.start;
        case OxSlot::End: return window.end;
        case OxSlot::Reference: break;
    }
    return window.reference;
}

// kUnsetArg (4) is one past the four values, so it selects the unset flag rather than an index.
// For NotAbove the bound is itself an index: kWindow's {NotAbove, 1, 2} passes only while
// values[1] <= values[2].
bool holds(const OxPolicyRule& rule, const OxPolicyValues& values, unsigned int unset) {
    const unsigned int value = rule.arg == OxPolicyRule::kUnsetArg ? unset : values[rule.arg];
    switch (rule.test) {
        case OxPolicyRule::Test::AtMost: return value <= rule.bound;
        case OxPolicyRule::Test::AtLeast: return value >= rule.bound;
        case OxPolicyRule::Test::NotAbove: return value <= values[rule.bound];
    }
    return false;
}

ZUTF8String_6_0 targetUser(const OxApiCall& call, OxPolicyTarget target) {
    return target.perUser ? call.in(target.userid) : ZUTF8String_6_0();
}

}  // namespace

bool oxPolicySetSend(OxApiCall& call, const OxPolicy& policy, OxPolicyTarget target,
                     const OxPolicyValues& values, unsigned int unset, OXCmdResponse& reply) {
    if (!call.start({call.hasContext(), !target.perUser || target.userid != nullptr})) return false;
    for (const OxPolicyRule& rule : policy.rules) {
        if (holds(rule, values, unset)) continue;
        // The first failing rule ends the call. Its reason is traced as an invalid-argument
        // failure unless the rule is per-user-only and this is the global setter, which then fails
        // bare. For example, days = 200 traces "invalid days specified" per user but no reason
        // globally.
        if (rule.reason && (target.perUser || !rule.reasonPerUserOnly))
            call.failWith(oxstatus::kInvalidArgument, rule.reason);
        else
            call.fail();
        return false;
    }
    oxpol::Value value;
    value.set = unset ? 0 : 1;
    oxpol::TimeOfDay window;
    for (std::size_t i = 0; i < policy.slots.size(); ++i) field(policy.slots[i], value, window) = values[i];
    if (policy.kind == oxpol::Kind::TODAccess) value.text = oxpol::formatTimeOfDay(window);
    call.ctx().protocol->policySet(policy.kind, value, targetUser(call, target), reply);
    return true;
}

bool oxPolicyGetSend(OxApiCall& call, const OxPolicy& policy, OxPolicyTarget target, const OxPolicyOuts& outs,
                     unsigned int* unset, OXCmdResponse& reply) {
    bool outsGiven = unset != nullptr;
    for (std::size_t i = 0; i < policy.slots.size(); ++i) outsGiven = outsGiven && outs[i] != nullptr;
    if (!call.start({call.hasContext(), !target.perUser || target.userid != nullptr, outsGiven})) return false;

    // A time-of-day window the server does not report leaves the caller's values as they were;
    // every other value reads 0 unless the reply sets it.
    const bool window = policy.kind == oxpol::Kind::TODAccess;
    if (!window)
        for (std::size_t i = 0; i < policy.slots.size(); ++i) *outs[i] = 0;

    oxpol::Value value;
    call.ctx().protocol->policyGet(policy.kind, value, targetUser(call, target), reply);
    *unset = value.set ? 0 : 1;
    oxpol::TimeOfDay read;
    // read is filled only by a successful scan. For every other kind, no slot names a window
    // field, so read is never consulted.
    if (window && (!value.set || !oxpol::scanTimeOfDay(value.text, read))) return true;
    for (std::size_t i = 0; i < policy.slots.size(); ++i) *outs[i] = field(policy.slots[i], value, read);
    return true;
}

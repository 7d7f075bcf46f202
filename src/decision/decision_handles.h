// The handles of the decision API (include/oxadmin/decision.h): a decider (memory class 15) and
// the answers of one check (memory class 16). Both are handles of the frame (handle.h), so
// oxadmin_free destroys them like any other: a decider's connections end with it, closed or not.
#pragma once

#include "adminapi/frame/handle.h"
#include "decision/decider.h"
#include "runtime/azn/registry.h"

#include <oxadmin/decision.h>

#include <cstdint>
#include <memory>
#include <vector>

struct oxadmin_decider_s : soxadmin_handle {
    static constexpr std::uint32_t kClass = OX_CLASS_DECIDER;

    explicit oxadmin_decider_s(oxdecision::Config config)
        : soxadmin_handle(RVObject(), ZUTF8String_6_0()), decider(std::move(config)) {}

    oxdecision::Decider decider;
};

struct oxadmin_decisions_s : soxadmin_handle {
    static constexpr std::uint32_t kClass = OX_CLASS_DECISIONS;

    explicit oxadmin_decisions_s(oxdecision::Outcome&& outcome)
        : soxadmin_handle(RVObject(), ZUTF8String_6_0()),
          answers(std::move(outcome.answers)),
          generation(outcome.generation),
          staleMs(outcome.staleMs),
          explanations_(std::move(outcome.explanations)),
          handles_(std::make_unique<AznListCopyHandle[]>(explanations_.size())) {}

    // The explanation of answer i as an attribute list owned by these answers (answers explained
    // alike share one); AZN_C_INVALID_HANDLE when it has none or i is out of range.
    azn_attrlist_h_t explanation(std::size_t i) {
        if (i >= answers.size() || answers[i].explanation < 0) return AZN_C_INVALID_HANDLE;
        const auto e = static_cast<std::size_t>(answers[i].explanation);
        return handles_[e].get(explanations_[e]);
    }

    const std::vector<oxdecide::Answer> answers;
    const std::int64_t generation;
    const std::uint64_t staleMs;  // UINT64_MAX: never heard from the management server, or no server answered

private:
    const std::vector<AznAttrList> explanations_;
    std::unique_ptr<AznListCopyHandle[]> handles_;  // made when first asked for, one per explanation
};

// Parses arbitrary bytes as an authorization rule. Beyond "no crash": a text that parses must
// evaluate without failing on empty inputs, and a refusal must say where.
#include "policy/rule_language.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    oxpolicy::rules::ParseResult parsed = oxpolicy::rules::parseRule(text);
    if (parsed.rule) {
        oxpolicy::rules::evaluate(*parsed.rule, oxpolicy::rules::RuleInputs{});
    } else if (parsed.error.describe().empty()) {
        std::abort();
    }
    return 0;
}

/*
 * Defines the exception messages and names; name() gives each class's name without its version
 * suffix.
 */
#include "runtime/zutil/properties_exceptions.h"

#include <utility>

namespace {
std::string withLine(std::string message, std::size_t line) {
    return line ? message + " (line " + std::to_string(line) + ")" : message;
}
}  // namespace

ZException_6_0::ZException_6_0(std::string message) : message_(std::move(message)) {}
ZException_6_0::~ZException_6_0() = default;
const char* ZException_6_0::name() const noexcept { return "ZException"; }

// The line stays available through lineNumber() even though the message already carries it.
ZPropertiesInvalidDataException_6_0::ZPropertiesInvalidDataException_6_0(std::string message, std::size_t line)
    : ZException_6_0(withLine(std::move(message), line)), line_(line) {}
const char* ZPropertiesInvalidDataException_6_0::name() const noexcept { return "ZPropertiesInvalidDataException"; }

const char* ZPropertiesIOException_6_0::name() const noexcept { return "ZPropertiesIOException"; }
const char* ZPropertiesMissingPropertyException_6_0::name() const noexcept {
    return "ZPropertiesMissingPropertyException";
}
const char* ZInvalidParameterException_6_0::name() const noexcept { return "ZInvalidParameterException"; }

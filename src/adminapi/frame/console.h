// Console messages of the configuration code: catalogue texts formatted with their arguments and
// written to standard output or standard error. The argument types are checked against what the
// catalogue text expects, so a wrong call prints the text and its arguments instead of reading
// arguments that are not there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

void msg_init();

// Returns 0; nothing is written when memory runs out.
int oxConsoleShow(std::FILE* out, std::uint32_t msgid, const char* argfmt, ...);
// Returns 1 after writing the message and the line naming its message id; 0 when nothing could
// be written.
int oxConsoleShowError(std::uint32_t msgid, const char* argfmt, ...);

namespace oxconsole {
template <class T>
constexpr const char* conv() {
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) return "%s";
    else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, unsigned long>) return "%ld";
    else if constexpr (std::is_same_v<U, long long> || std::is_same_v<U, unsigned long long>) return "%lld";
    else if constexpr (std::is_integral_v<U>) return "%d";
    else if constexpr (std::is_floating_point_v<U>) return "%f";
    else if constexpr (std::is_pointer_v<U>) return "%p";
    else static_assert(sizeof(U) == 0, "unsupported console message argument");
}
template <class... A>
std::string argfmt() {
    return (std::string() + ... + conv<A>());
}
}  // namespace oxconsole

template <class... A>
int showMsg(std::uint32_t msgid, A... args) {
    return oxConsoleShow(stdout, msgid, oxconsole::argfmt<A...>().c_str(), args...);
}
template <class... A>
int showWarningMsg(std::uint32_t msgid, A... args) {
    return oxConsoleShow(stderr, msgid, oxconsole::argfmt<A...>().c_str(), args...);
}
template <class... A>
int showErrorMsg(std::uint32_t msgid, A... args) {
    return oxConsoleShowError(msgid, oxconsole::argfmt<A...>().c_str(), args...);
}

inline unsigned mapRC(int, unsigned status) { return status; }

// Statement text put together at compile time from fixed pieces. A statement that the two backends
// spell differently (sql_dialect.h) is still one constant per backend: prepared once per
// connection and found again by its text, never built per call, and never holding a value.
#pragma once

#include <cstddef>

namespace oxmgrd::sql {

// N counts the closing '\0'. Usable as a template argument, so that a piece can name a table.
template <std::size_t N>
struct SqlText {
    char chars[N]{};

    constexpr SqlText() = default;
    constexpr SqlText(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
    }
    constexpr const char* c_str() const { return chars; }
};

template <std::size_t A, std::size_t B>
constexpr SqlText<A + B - 1> operator+(const SqlText<A>& a, const SqlText<B>& b) {
    SqlText<A + B - 1> out;
    for (std::size_t i = 0; i + 1 < A; ++i) out.chars[i] = a.chars[i];
    for (std::size_t i = 0; i < B; ++i) out.chars[A - 1 + i] = b.chars[i];
    return out;
}

template <std::size_t A, std::size_t B>
constexpr SqlText<A + B - 1> operator+(const SqlText<A>& a, const char (&b)[B]) {
    return a + SqlText<B>(b);
}

template <std::size_t A, std::size_t B>
constexpr SqlText<A + B - 1> operator+(const char (&a)[A], const SqlText<B>& b) {
    return SqlText<A>(a) + b;
}

}  // namespace oxmgrd::sql

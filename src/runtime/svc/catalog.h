// The message catalogue: our own text for every status code the library, the runtime and oxmgrd
// use. Texts are UTF-8; some are printf formats whose arguments are listed in the catalogue
// (docs/status-codes.md). An unknown code gives a generic text that shows the code.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

// Readies the catalogue for a component ("oxadminapi", "oxmgrd", ...). Lookups work without it;
// it exists so that each context creation states which component speaks.
void oxmsg_init(const char* component);

// The text of code, in UTF-8 or in the process's local code page.
std::string ox_i18n_msg_utf8(std::uint32_t code);
std::string ox_i18n_msg(std::uint32_t code);

// The printf conversions a catalogue text expects, as in the argument formats of the error log:
// "" for a plain text, "%s" for one text, "%s%lx" for a text and a hexadecimal number.
std::string ox_i18n_msg_args(std::uint32_t code);

// The text of code formatted with arguments described by argfmt (same notation). When argfmt does
// not match what the text expects, the text is not used as a format: it is followed by the
// arguments, each formatted by argfmt, so a mismatch can never read a missing argument.
std::string ox_i18n_vformat(std::uint32_t code, const char* argfmt, va_list args);
std::string ox_i18n_format(std::uint32_t code, const char* argfmt, ...);

// The catalogue text of code with one name inserted (the texts that take "%s").
std::string rv_sprintf_utf8(std::uint32_t code, const char* name);

// The argument types a printf format reads, one letter each ("sl" for "a %s b %lx"); "?" for a
// format that must never be used with arguments (%n, "*" widths).
std::string ox_format_conversions(const char* fmt);

struct ox_catalog_entry {
    std::uint32_t code;
    const char* text;
};
// The whole catalogue, ordered by code (for documentation and tests).
const ox_catalog_entry* ox_catalog_entries(std::size_t* count);

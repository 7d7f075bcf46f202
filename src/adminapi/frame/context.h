// The object behind oxadmin_context: the command protocol that carries every command, the code
// set in which the caller passes and receives strings, and the management domain name.
#pragma once

#include <oxadmin/zutil.h>

#include <memory>
#include <string>

class commandProtocol;

struct soxadmin_context {
    soxadmin_context(commandProtocol* protocol, const char* codeset, const char* mgmtDomain);
    // Deletes the protocol: defined where the protocol is whole (protocol/context_api.cpp), so
    // that the frame names the protocol without depending on it.
    ~soxadmin_context();
    soxadmin_context(const soxadmin_context&) = delete;
    soxadmin_context& operator=(const soxadmin_context&) = delete;

    commandProtocol* protocol;  // owned
    ZUTF8String_6_0 codesetName;
    std::int32_t utf8;  // 1 when the code set is exactly "UTF8"
    ZUTF8String_6_0 mgmtDomainName;

    // "UTF8" or "local" exactly (case matters).
    static bool validCodeset(const char* codeset);
    static bool isUtf8Name(const char* codeset);

    // A caller's text as UTF-8: taken as it is in code set "UTF8", converted from the local code
    // page otherwise. NULL gives the empty text.
    void copyApiInputString(ZUTF8String_6_0& target, const char* text) const;
    ZUTF8String_6_0 input(const char* text) const;
    // A UTF-8 text in the caller's code set.
    std::string output(const std::string& utf8Text) const;
};

// The code set of an operation: the context's, or "local" without one.
inline const char* oxCodesetOf(const soxadmin_context* ctx) { return ctx ? ctx->codesetName.getChars() : "local"; }

/*
 * Builds a session's context and moves caller strings into UTF-8 and back out. The utf8 flag,
 * fixed at construction from the code set name, picks between taking text as it is and converting
 * through the local code page.
 */
#include "adminapi/frame/context.h"

#include "runtime/zutil/codepage.h"

#include <cstring>

soxadmin_context::soxadmin_context(commandProtocol* p, const char* codeset, const char* mgmtDomain)
    : protocol(p), codesetName(codeset), utf8(isUtf8Name(codeset) ? 1 : 0), mgmtDomainName(mgmtDomain) {}

// The match is exact and case-sensitive, so "utf8" or "UTF-8" are treated as local.
bool soxadmin_context::isUtf8Name(const char* codeset) { return codeset && std::strcmp(codeset, "UTF8") == 0; }

bool soxadmin_context::validCodeset(const char* codeset) {
    return codeset && (std::strcmp(codeset, "UTF8") == 0 || std::strcmp(codeset, "local") == 0);
}

void soxadmin_context::copyApiInputString(ZUTF8String_6_0& target, const char* text) const {
    // target is cleared first, so a NULL text leaves it empty instead of holding old contents.
    target.clear();
    if (!text) return;
    if (utf8)
        target = text;
    else
        target.setFromLocal(text);
}

ZUTF8String_6_0 soxadmin_context::input(const char* text) const {
    ZUTF8String_6_0 s;
    copyApiInputString(s, text);
    return s;
}

std::string soxadmin_context::output(const std::string& utf8Text) const {
    return utf8 ? utf8Text : oxrt::utf8ToLocal(utf8Text);
}

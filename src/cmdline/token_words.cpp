// EKBToken: booleans, quality of protection and audit levels.
#include <oxadmin/cmdline_token.h>

#include "cmdline/text_scan.h"
#include "runtime/svc/catalog.h"
#include "runtime/svc/statuses.h"

#include <iterator>

namespace {

// A level's index in this table is its value: none 0, integrity 1, privacy 2.
const char* const kQopStrings[] = {"none", "integrity", "privacy"};
constexpr const char* kAuditNone = "none";
constexpr const char* kAuditAll = "all";
// The word limit handed to wordsToMask for an audit level list.
constexpr std::size_t kAuditWordsRead = 4;

}  // namespace

int EKBToken::asBool(int& out) const {
    out = 0;
    // boolStrings and boolValues are parallel: the index of the matched word picks the value.
    int i = oxcmd::findWord(lower_.c_str(), boolStrings, std::size(boolStrings));
    if (i < 0) return 0;
    out = boolValues[i];
    return 1;
}

int EKBToken::asQOP(unsigned int& out) const {
    out = 0;
    int i = oxcmd::findWord(lower_.c_str(), kQopStrings, std::size(kQopStrings));
    if (i < 0) return 0;
    // Stores the table index, so "privacy" yields 2.
    out = static_cast<unsigned int>(i);
    return 1;
}

int EKBToken::asAuditLevel(unsigned int& out) const {
    out = 0;
    std::string_view text = lower_.c_str();
    // "none" is the empty mask; out already holds 0.
    if (text == kAuditNone) return 1;
    if (text == kAuditAll) {
        // "all" maps straight to the auditAll mask rather than being read as a word of
        // auditStrings.
        out = auditAll;
        return 1;
    }
    // Any other text is a word list turned into a bit mask through the parallel auditStrings and
    // auditMasks tables.
    return oxcmd::wordsToMask(text, auditStrings, auditMasks, std::size(auditStrings), kAuditWordsRead,
                              maxWordBytes, out);
}

// Gives the localized yes or no message text, not a word from boolStrings.
ZUTF8String_6_0 EKBToken::formatBool(int b) { return ox_i18n_msg_utf8(b ? oxstatus::kMsgYes : oxstatus::kMsgNo); }

ZUTF8String_6_0 EKBToken::formatQOP(unsigned int qop) {
    // A value outside the three levels prints as fixed text instead of indexing past the table.
    return qop < std::size(kQopStrings) ? kQopStrings[qop] : "programming error";
}

ZUTF8String_6_0 EKBToken::formatAuditLevel(unsigned int mask) {
    // Mirrors asAuditLevel: 0 and auditAll print as their single words, any other mask as its word
    // list.
    if (mask == 0) return kAuditNone;
    if (mask == auditAll) return kAuditAll;
    return oxcmd::maskToWords(mask, auditStrings, auditMasks, std::size(auditStrings));
}

// The standard tokenizer: words, double-quoted strings, one level of parenthesised list and
// "#" comments. Every step works on [p, end) of the command line and never reads past end.
#include <oxadmin/cmdline_tokenizer.h>

#include "cmdline/utf8_chars.h"

#include <cstring>
#include <string>
#include <string_view>

const char* const StdTokenizer::startComment_ = "#";
const char* const StdTokenizer::startString_ = "\"";
const char* const StdTokenizer::endString_ = "\"";
const char* const StdTokenizer::startList_ = "(";
const char* const StdTokenizer::endList_ = ")";

namespace {

bool hasPrefix(const char* p, const char* end, const char* text) {
    std::size_t n = std::strlen(text);
    return static_cast<std::size_t>(end - p) >= n && std::memcmp(p, text, n) == 0;
}

const char* skipWhiteSpace(const char* p, const char* end) {
    while (std::size_t n = oxcmd::spaceLength(p, end)) p += n;
    return p;
}

// A word runs up to white space, a comment, a string, a list delimiter or the end of the text.
const char* skipIdentifier(const char* p, const char* end) {
    while (p < end && !oxcmd::spaceLength(p, end) && !hasPrefix(p, end, StdTokenizer::startComment_) &&
           !hasPrefix(p, end, StdTokenizer::startString_) && !hasPrefix(p, end, StdTokenizer::startList_) &&
           !hasPrefix(p, end, StdTokenizer::endList_))
        p += oxcmd::charLength(p, end);
    return p;
}

// p is at the opening quote. On success [start, stop) is the string's content and p is past the
// closing quote. A quote preceded by one backslash belongs to the string (escaped is set); after
// two backslashes it closes the string.
bool skipString(const char*& p, const char* end, const char*& start, const char*& stop, bool& escaped) {
    start = p + std::strlen(StdTokenizer::startString_);
    if (start >= end) return false;
    const char* q = start;
    while (q < end) {
        if (!hasPrefix(q, end, StdTokenizer::endString_)) {
            q += oxcmd::charLength(q, end);
            continue;
        }
        bool backslashed = q > start && q[-1] == '\\';
        bool doubled = backslashed && q - 1 > start && q[-2] == '\\';
        escaped = escaped || backslashed;
        if (backslashed && !doubled) {
            q += std::strlen(StdTokenizer::endString_);
            continue;
        }
        stop = q;
        p = q + std::strlen(StdTokenizer::endString_);
        return true;
    }
    return false;
}

// The content with every backslash that stands before a quote dropped; other backslashes stay.
std::string removeEscapes(const char* start, const char* stop) {
    std::string out;
    out.reserve(static_cast<std::size_t>(stop - start));
    for (const char* q = start; q < stop; ++q)
        if (!(*q == '\\' && hasPrefix(q + 1, stop, StdTokenizer::endString_))) out.push_back(*q);
    return out;
}

}  // namespace

Tokenizer::~Tokenizer() = default;
StdTokenizer::~StdTokenizer() = default;

int StdTokenizer::tokenize(const ZUTF8String_6_0& text, TokenList& tokens) {
    tokens.setCommandLine(text);
    tokens.removeAll();
    listOpen_ = 0;
    const std::string& line = tokens.getCommandLine().str();
    const char* p = line.data();
    if (!getTokens(p, p + line.size(), tokens)) return 0;
    if (listOpen_) {
        tokens.removeAll();
        return 0;
    }
    return 1;
}

int StdTokenizer::getTokens(const char*& p, const char* end, TokenList& tokens) {
    while (p < end) {
        p = skipWhiteSpace(p, end);
        if (p >= end || hasPrefix(p, end, startComment_)) return 1;
        if (hasPrefix(p, end, endList_)) {
            // Returning at ")" hands it to skipList; outside a list it is an error.
            if (!listOpen_) return 0;
            listOpen_ = 0;
            return 1;
        }
        const char* start = p;
        const char* stop = p;
        bool escaped = false;
        if (hasPrefix(p, end, startList_)) {
            listOpen_ = 1;
            if (!skipList(p, end, tokens)) {
                tokens.removeAll();
                return 0;
            }
            start = p - std::strlen(endList_);  // the closing ")" is the token
            stop = p;
        } else if (hasPrefix(p, end, startString_)) {
            if (!skipString(p, end, start, stop, escaped)) {
                tokens.removeAll();
                return 0;
            }
        } else {
            p = stop = skipIdentifier(p, end);
        }
        if (escaped)
            tokens.add(new EKBToken(ZUTF8String_6_0(removeEscapes(start, stop))));
        else
            tokens.add(new EKBToken(start, static_cast<std::size_t>(stop - start)));
    }
    return 1;
}

int StdTokenizer::skipList(const char*& p, const char* end, TokenList& tokens) {
    tokens.add(new EKBToken(startList_));
    p += std::strlen(startList_);
    if (std::string_view(p, static_cast<std::size_t>(end - p)).find(endList_) == std::string_view::npos) return 0;
    if (!getTokens(p, end, tokens)) return 0;
    // The inner loop also stops at a comment or at the end, which leave the list open.
    if (!hasPrefix(p, end, endList_)) return 0;
    p += std::strlen(endList_);
    return 1;
}

void StdTokenizer::format(TokenList& tokens, ZUTF8String_6_0& out) {
    out.clear();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const EKBToken* token = tokens.getToken(i);
        if (!token) continue;
        const std::string& text = token->getText().str();
        if (oxcmd::containsSpace(text)) {
            out.append(startString_).append(text.data(), text.size()).append(endString_);
        } else {
            out.append(text.data(), text.size());
        }
        out.append(" ");
    }
}

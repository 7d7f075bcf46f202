// StdCmdParser: a parser built from a usage text (see cmdline_parser.h for its notation).
#include <oxadmin/cmdline_parser.h>

#include <string>
#include <string_view>

namespace {

constexpr std::string_view kFlagOpen = "[-";
constexpr char kFlagClose = ']';
constexpr std::string_view kEndOptions = "-";

const std::string& textOf(const EKBToken& t) { return t.getText().str(); }

bool startsWithDash(const EKBToken& t) { return textOf(t).starts_with('-'); }
bool isPlaceholder(const EKBToken& p) { return textOf(p).starts_with('<') || textOf(p).starts_with('{'); }
bool isListOpen(const EKBToken& t) { return textOf(t) == StdTokenizer::startList_; }
bool isListClose(const EKBToken& t) { return textOf(t) == StdTokenizer::endList_; }

// Element i of a line; a missing or foreign element reads as an empty token.
const EKBToken& tokenAt(const TokenList& line, std::size_t i) {
    static const EKBToken empty;
    const EKBToken* t = line.getToken(i);
    return t ? *t : empty;
}

// The pattern index after the list that opens at k: past its ")", or the end of the pattern.
std::size_t afterList(const TokenList& pattern, std::size_t k) {
    for (std::size_t i = k + 1; i < pattern.size(); ++i)
        if (isListClose(tokenAt(pattern, i))) return i + 1;
    return pattern.size();
}

struct OptionMatch {
    int index = -1;
    bool exact = false;
    bool ambiguous = false;
};

// The option that t names: an exact name wins at once, else a single option whose name t
// abbreviates. An option that takes a value fits only when a value follows on the line.
OptionMatch matchOption(const StdCmdParser& parser, const EKBToken& t, bool valueFollows) {
    OptionMatch m;
    int fitting = 0;
    for (std::size_t j = 0; j < parser.optionCount(); ++j) {
        const Option* o = parser.getOption(j);
        if (o->getKind() == Option::withValue && !valueFollows) continue;
        if (o->getLower() == t.getLower()) return {static_cast<int>(j), true, false};
        if (o->getLower().startsWith(t.getLower().str()) && fitting++ == 0) m.index = static_cast<int>(j);
    }
    if (fitting > 1) m = {-1, false, true};
    return m;
}

// The login command's -m and -l are keywords that always count as written in full.
bool isLoginFlag(const TokenList& line, const EKBToken& t) {
    return tokenAt(line, 0).getLower().str() == "login" && (textOf(t) == "-m" || textOf(t) == "-l");
}

// "config ... max-size -1" and the like: a negative value, not an unknown option, ends the line.
bool isNegativeConfigValue(const TokenList& found, const EKBToken& t) {
    if (!startsWithDash(t) || found.size() < 7 || tokenAt(found, 0).getLower().str() != "config") return false;
    const std::string& setting = tokenAt(found, 6).getLower().str();
    return setting == "max-size" || setting == "failover-update-cookie";
}

}  // namespace

StdCmdParser::StdCmdParser(const char* usage, const char* desc, Command* command, commandMode mode)
    : CommandParser(command, mode), usage_(usage), desc_(desc) {
    // A usage that does not tokenize cleanly still gives the tokens read before the error.
    TokenList tokens;
    StdTokenizer().tokenize(usage_, tokens);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const EKBToken& t = tokenAt(tokens, i);
        const std::string& text = textOf(t);
        if (!text.starts_with(kFlagOpen)) {
            pattern_.addToken(t);
        } else if (text.size() > kFlagOpen.size() && text.ends_with(kFlagClose)) {
            options_.add(new Option(text.substr(1, text.size() - 2), Option::flag));  // [-force]
        } else {
            options_.add(new Option(text.substr(1), Option::withValue));  // [-group <name>]
            ++i;                                                          // the value placeholder
        }
    }
}

StdCmdParser::~StdCmdParser() = default;

const Option* StdCmdParser::getOption(std::size_t i) const { return static_cast<const Option*>(options_.get(i)); }

int StdCmdParser::checkCommand(TokenList& line) {
    foundTokens_.removeAll();
    foundOptions_.removeAll();
    int r = fitsExactly;
    std::size_t k = 0;
    bool optionsAllowed = true;
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
        const EKBToken& t = tokenAt(line, i);
        if (optionsAllowed && startsWithDash(t)) {
            if (textOf(t) == kEndOptions) {
                optionsAllowed = false;
                continue;
            }
            OptionMatch m = matchOption(*this, t, i + 1 < n);
            if (m.ambiguous) {
                r = ambiguousOption;
                break;
            }
            if (m.index >= 0) {
                ZUTF8String_6_0 value;
                if (getOption(static_cast<std::size_t>(m.index))->getKind() == Option::withValue)
                    value = tokenAt(line, ++i).getText();
                foundOptions_.add(new FoundOption(value, static_cast<unsigned int>(m.index)));
                if (!m.exact) r = fitsAbbreviated;
                continue;
            }
            r = doesNotFit;  // not one of ours: it is read as a positional token
        }
        if (k >= pattern_.size()) {
            r = doesNotFit;
            break;
        }
        const EKBToken& p = tokenAt(pattern_, k);
        foundTokens_.addToken(t);
        if (isListOpen(p)) {
            // A list on the line is recorded whole, up to and including its ")".
            if (isListOpen(t)) {
                while (i + 1 < n) {
                    const EKBToken& next = tokenAt(line, ++i);
                    foundTokens_.addToken(next);
                    if (isListClose(next)) break;
                }
            }
            k = afterList(pattern_, k);
        } else {
            if (!isPlaceholder(p)) {  // a keyword, which t may abbreviate
                if (t.getText().isEmpty() || !t.partialMatch(p.getText().c_str())) {
                    r = doesNotFit;
                    break;
                }
                if (t.getLower().str() != textOf(p))
                    r = fitsAbbreviated;
                else if (isLoginFlag(line, t))
                    r = fitsExactly;
            }
            ++k;
        }
        if (k == pattern_.size() && isNegativeConfigValue(foundTokens_, t)) r = fitsAbbreviated;
    }
    int result = k == 0 ? notThisCommand : k != pattern_.size() ? doesNotFit : r;
    if (result != fitsAbbreviated && result != fitsExactly) {
        foundTokens_.removeAll();
        foundOptions_.removeAll();
    }
    return result;
}

ZUTF8String_6_0 StdCmdParser::getHelpTopic() const {
    if (pattern_.isEmpty()) return CommandParser::getHelpTopic();
    return tokenAt(pattern_, 0).getLower();
}

ZUTF8String_6_0 StdCmdParser::getUsage() const { return usage_; }
ZUTF8String_6_0 StdCmdParser::getDesc() const { return desc_; }
ZObject_6_0* StdCmdParser::clone() const { return new StdCmdParser(*this); }

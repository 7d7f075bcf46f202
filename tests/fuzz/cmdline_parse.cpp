// Tokenizes the input, formats the tokens back and tokenizes that again, matches the line against
// a few command parsers (and against a parser whose usage is the input itself), and runs every
// token conversion over every token. Aborts when a parser breaks its result contract.
#include <oxadmin/cmdline.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Each usage brings a different piece of usage syntax: optional flags, an option with a value, a
// parenthesised list, a required option, a run of literal keywords and a braced spec.
const char* const kUsages[] = {
    "user create [-force] [-group <name>] <user-name>",
    "user create [-force] [-format] <user-name>",
    "attr set <name> ( <values> ) <last>",
    "login -m <name> [-d <domain>]",
    "config modify <server> set attribute <stanza> <key> <value>",
    "pop modify <pop-name> set tod-access {time-spec} [-v]",
};

void checkParser(CommandParser& parser, TokenList& line) {
    int r = parser.checkCommand(line);
    // checkCommand must answer in 0..4; 3 and 4 count as fits, and any other answer must leave the
    // found tokens and found options empty.
    if (r < 0 || r > 4) std::abort();
    bool fits = r == 3 || r == 4;
    if (!fits && (!parser.foundTokens().isEmpty() || !parser.foundOptions().isEmpty())) std::abort();
}

void convert(const EKBToken& t) {
    unsigned int u = 0, days = 0, start = 0, end = 0, ref = 0;
    int b = 0;
    // These results are ignored because the calls only have to run without crashing; the
    // time-of-day conversion below is the one whose result is checked.
    t.asUnset();
    t.asDisable();
    t.asUnlimited();
    t.asDisplace();
    t.partialMatch("create");
    t.asUnsigned32();
    t.asUnsignedInt(u);
    t.asPortRange();
    if (t.asRelativeTime(u)) EKBToken::formatRelativeTime(u);
    if (t.asAbsoluteDate(u)) EKBToken::formatAbsoluteDate(u);
    t.asBool(b);
    if (t.asQOP(u)) EKBToken::formatQOP(u);
    if (t.asAuditLevel(u)) EKBToken::formatAuditLevel(u);
    // A time of day that parses must format to text that parses back to the same four values.
    if (t.asTimeOfDay(days, start, end, ref)) {
        EKBToken again(EKBToken::formatTimeOfDay(days, start, end, ref));
        unsigned int d2 = 0, s2 = 0, e2 = 0, r2 = 0;
        if (!again.asTimeOfDay(d2, s2, e2, r2) || d2 != days || s2 != start || e2 != end || r2 != ref) std::abort();
    }
}

// Builds a little-endian word from up to four bytes at `at`, with bytes past the end taken as
// zero; for example, bytes 01 02 as the last two bytes of the input give 0x0201.
unsigned int word(const std::uint8_t* data, std::size_t size, std::size_t at) {
    unsigned int w = 0;
    for (std::size_t i = 0; i < 4 && at + i < size; ++i) w |= static_cast<unsigned int>(data[at + i]) << (8 * i);
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZUTF8String_6_0 text(reinterpret_cast<const char*>(data), size);
    StdTokenizer tokenizer;
    TokenList line;
    tokenizer.tokenize(text, line);

    // Retokenizing the formatted line runs the tokenizer on what its own formatter wrote.
    ZUTF8String_6_0 formatted;
    tokenizer.format(line, formatted);
    TokenList again;
    tokenizer.tokenize(formatted, again);

    for (const char* usage : kUsages) {
        StdCmdParser parser(usage, "", nullptr, CommandParser::normal);
        checkParser(parser, line);
    }
    // The raw input is also used as a usage string, so usage parsing itself meets arbitrary text.
    StdCmdParser fromInput(text.c_str(), "", nullptr, CommandParser::normal);
    checkParser(fromInput, line);
    fromInput.getHelpTopic();

    for (std::size_t i = 0; i < line.size(); ++i) convert(*line.getToken(i));
    convert(EKBToken(text));

    // Raw input words go straight to the formatters, so they get values that no conversion would
    // have produced.
    EKBToken::formatTimeOfDay(word(data, size, 0), word(data, size, 4), word(data, size, 8), word(data, size, 12));
    EKBToken::formatAbsoluteDate(word(data, size, 0));
    EKBToken::formatIPAuth(word(data, size, 0), word(data, size, 4), word(data, size, 8));
    EKBToken::formatIPAuth(text, text, word(data, size, 8), static_cast<int>(word(data, size, 12) & 1));
    return 0;
}

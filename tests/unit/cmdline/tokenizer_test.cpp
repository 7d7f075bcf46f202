/*
 * Checks how StdTokenizer splits a command line into a TokenList and how format writes one back. A
 * table of lines gives the value tokenize should return and the token texts the list should hold
 * afterwards. Single tests then cover the lower-cased copy each token keeps, recovery after a
 * failed list, format's quoting, a format-then-tokenize round trip and copying a TokenList. Each
 * table run starts from a list that already holds a stale token, so the expected texts also show
 * that tokenize replaces what the list held before. The raw line kept by the list is checked after
 * every run.
 */
#include <oxadmin/cmdline.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Collects the text of every token in order, so a whole list compares against one Texts in a
// single expectation; getToken is only called below size(), where a token exists.
Texts texts(const TokenList& tokens) {
    Texts out;
    for (std::size_t i = 0; i < tokens.size(); ++i) out.push_back(tokens.getToken(i)->getText().str());
    return out;
}

struct TokenizeCase {
    const char* name;
    std::string line;
    // The value tokenize returns: 1 for an accepted line and 0 for a refused one in every case
    // below.
    int result;
    Texts tokens;  // what the list holds afterwards, also after a failure
};

// Failures differ in what they keep: a stray close parenthesis after complete tokens keeps those
// tokens ("x)y" keeps "x", and "(a b) )" keeps the whole list), while an unclosed or nested list
// or an unterminated string empties the list. A comment starts even in the middle of a word, so
// "a#b" gives only "a".
const TokenizeCase kCases[] = {
    {"words", "user create Bob", 1, {"user", "create", "Bob"}},
    {"comment dropped", "acl show x # a remark", 1, {"acl", "show", "x"}},
    {"comment inside a word", "a#b", 1, {"a"}},
    {"comment only", "# nothing here", 1, {}},
    {"empty line", "", 1, {}},
    {"blanks only", " \t  ", 1, {}},
    {"unicode blanks separate", "a\xC2\xA0" "b\xE3\x80\x80" "c", 1, {"a", "b", "c"}},
    {"quoted blank", "\"a b\"", 1, {"a b"}},
    {"empty string", "x \"\" y", 1, {"x", "", "y"}},
    {"escaped quotes kept", "\"say \\\"hi\\\" now\"", 1, {"say \"hi\" now"}},
    {"other backslashes stay", "\"a\\b\"", 1, {"a\\b"}},
    {"doubled backslash closes", "\"a\\\\\" b", 1, {"a\\\\", "b"}},
    {"word ends at quote", "ab\"c d\"", 1, {"ab", "c d"}},
    {"word ends at list", "a(b)c", 1, {"a", "(", "b", ")", "c"}},
    {"list", "( x y z )", 1, {"(", "x", "y", "z", ")"}},
    {"list with string", "(\"a)\" b)", 1, {"(", "a)", "b", ")"}},
    {"multibyte word", "gr\xC3\xBC\xC3\x9F" "e", 1, {"gr\xC3\xBC\xC3\x9F" "e"}},
    {"truncated utf-8 at end", "a \xE2\x82", 1, {"a", "\xE2\x82"}},
    {"stray close keeps earlier tokens", "x)y", 0, {"x"}},
    {"close after list", "(a b) )", 0, {"(", "a", "b", ")"}},
    {"unclosed list", "(x", 0, {}},
    {"nested list", "((x))", 0, {}},
    {"list closed only in comment", "(a # b)", 0, {}},
    {"list closed only in string", "( \"x)\"", 0, {}},
    {"unterminated string", "a \"bc", 0, {}},
    {"string opened at end", "a \"", 0, {}},
};

class TokenizeTable : public testing::TestWithParam<TokenizeCase> {};

TEST_P(TokenizeTable, SplitsLine) {
    const auto& c = GetParam();
    StdTokenizer tokenizer;
    TokenList tokens;
    // The stale token is missing from every expected Texts, so tokenize must clear the list before
    // filling it, on failure as well as on success.
    tokens.addToken(EKBToken("stale"));
    EXPECT_EQ(tokenizer.tokenize(c.line, tokens), c.result);
    EXPECT_EQ(texts(tokens), c.tokens);
    // The list keeps the input exactly, including comments, and even when tokenize refuses the
    // line.
    EXPECT_EQ(tokens.getCommandLine().str(), c.line);
}

// gtest parameter names may hold only letters, digits and underscores, so every other byte becomes
// '_', and "comment dropped" becomes "comment_dropped". The cast to unsigned char keeps isalnum
// defined for bytes above 127.
std::string caseName(const testing::TestParamInfo<TokenizeCase>& param) {
    std::string n = param.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Lines, TokenizeTable, testing::ValuesIn(kCases), caseName);

TEST(Tokenizer, TokensKeepLowerCasedCopy) {
    StdTokenizer tokenizer;
    TokenList tokens;
    // getLower lowers the multibyte word as well as the ASCII ones, while getText keeps the line's
    // own case.
    ASSERT_EQ(tokenizer.tokenize("user CREATE Bob \xC3\x84rger", tokens), 1);
    Texts lower;
    for (std::size_t i = 0; i < tokens.size(); ++i) lower.push_back(tokens.getToken(i)->getLower().str());
    EXPECT_EQ(lower, (Texts{"user", "create", "bob", "\xC3\xA4rger"}));
}

TEST(Tokenizer, FailedListDoesNotSpoilNextLine) {
    StdTokenizer tokenizer;
    TokenList tokens;
    // The list is closed only inside the comment, so this call fails while a list is open.
    EXPECT_EQ(tokenizer.tokenize("(a # b)", tokens), 0);
    EXPECT_EQ(tokenizer.tokenize("a) b", tokens), 0);  // the list flag was cleared
    EXPECT_EQ(tokenizer.tokenize("(a) b", tokens), 1);
    EXPECT_EQ(texts(tokens), (Texts{"(", "a", ")", "b"}));
}

TEST(Tokenizer, FormatQuotesTokensWithWhiteSpace) {
    StdTokenizer tokenizer;
    TokenList tokens;
    // out starts non-empty to show that format replaces its contents rather than appending: an
    // empty list gives an empty string.
    ZUTF8String_6_0 out("old");
    tokenizer.format(tokens, out);
    EXPECT_EQ(out.str(), "");
    tokens.addToken(EKBToken("a b"));
    tokens.addToken(EKBToken("c"));
    tokens.addToken(EKBToken("d\xE3\x80\x80" "e"));
    tokenizer.format(tokens, out);
    // Every token is followed by one space, the last one included, and each token holding a blank,
    // the ASCII one or the multibyte one, is wrapped in quotes.
    EXPECT_EQ(out.str(), "\"a b\" c \"d\xE3\x80\x80" "e\" ");
}

TEST(Tokenizer, FormattedLineTokenizesToSameTokens) {
    StdTokenizer tokenizer;
    TokenList tokens;
    // The line mixes a quoted token with a list, so the round trip covers both the quoting and the
    // parentheses.
    ASSERT_EQ(tokenizer.tokenize("pop modify \"my pop\" set ( a b ) x", tokens), 1);
    ZUTF8String_6_0 line;
    tokenizer.format(tokens, line);
    TokenList again;
    ASSERT_EQ(tokenizer.tokenize(line, again), 1);
    EXPECT_EQ(texts(again), texts(tokens));
}

TEST(TokenList, CopyIsDeepAndKeepsCommandLine) {
    TokenList tokens;
    ASSERT_EQ(StdTokenizer().tokenize("a b", tokens), 1);
    TokenList copy(tokens);
    // Clearing the source after the copy shows that the copy holds tokens of its own.
    tokens.removeAll();
    EXPECT_EQ(texts(copy), (Texts{"a", "b"}));
    EXPECT_EQ(copy.getCommandLine().str(), "a b");
    // The copy holds two tokens, at indexes 0 and 1, and getToken returns nullptr past the end.
    EXPECT_EQ(copy.getToken(2), nullptr);
}

}  // namespace

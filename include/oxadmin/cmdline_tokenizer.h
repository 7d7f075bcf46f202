// Splitting a command line into tokens and joining tokens back into a line.
//
// Lexical elements: white space (ASCII and Unicode blanks), words, double-quoted strings (a
// backslash before a quote keeps the quote in the string), one level of parenthesised list, and
// "#", which starts a comment running to the end of the line. A list "(a b)" yields the four
// tokens "(", "a", "b" and ")".
#ifndef OXADMIN_CMDLINE_TOKENIZER_H
#define OXADMIN_CMDLINE_TOKENIZER_H

#include <oxadmin/cmdline_token.h>
#include <oxadmin/export.h>
#include <oxadmin/zutil.h>

#include <cstddef>

// The tokens of one command line, and the line they came from. The list owns its elements.
class OXADMIN_EXPORT TokenList : public ZArrayList_6_0 {
public:
    TokenList() = default;
    TokenList(const TokenList&) = default;
    TokenList& operator=(const TokenList&) = default;
    ~TokenList() override;

    // Appends a copy of token.
    void addToken(const EKBToken& token);
    // Token i; NULL when out of range or when element i is not a token.
    const EKBToken* getToken(std::size_t i) const;

    const ZUTF8String_6_0& getCommandLine() const { return commandLine_; }
    void setCommandLine(const ZUTF8String_6_0& line) { commandLine_ = line; }

    ZObject_6_0* clone() const override;

private:
    ZUTF8String_6_0 commandLine_;
};

class OXADMIN_EXPORT Tokenizer {
public:
    Tokenizer() = default;
    Tokenizer(const Tokenizer&) = default;
    Tokenizer& operator=(const Tokenizer&) = default;
    virtual ~Tokenizer();

    // Fills tokens from text; 1 on success, 0 on a syntax error.
    virtual int tokenize(const ZUTF8String_6_0& text, TokenList& tokens) = 0;
    // Writes tokens back as one line.
    virtual void format(TokenList& tokens, ZUTF8String_6_0& out) = 0;
};

class OXADMIN_EXPORT StdTokenizer : public Tokenizer {
public:
    static const char* const startComment_;  // "#"
    static const char* const startString_;   // "\""
    static const char* const endString_;     // "\""
    static const char* const startList_;     // "("
    static const char* const endList_;       // ")"

    StdTokenizer() = default;
    ~StdTokenizer() override;

    // Sets tokens' command line to text and replaces its elements. Fails (0) on a ")" outside a
    // list, an unclosed or nested list, or an unterminated string; after a failed string or list
    // the token list is empty, after a stray ")" it keeps the tokens before it.
    int tokenize(const ZUTF8String_6_0& text, TokenList& tokens) override;
    // Each token followed by one blank; a token holding white space is put in double quotes.
    void format(TokenList& tokens, ZUTF8String_6_0& out) override;

private:
    int getTokens(const char*& p, const char* end, TokenList& tokens);
    int skipList(const char*& p, const char* end, TokenList& tokens);

    unsigned int listOpen_ = 0;
};

#endif

// Matching a command line against one command's usage.
//
// A program builds one parser per command from a usage text such as
//     user create [-force] [-group <name>] <user-name>
// Keywords ("user", "create") may be abbreviated to any prefix, "<...>" and "{...}" placeholders
// take any token, "( ... )" takes a parenthesised list, "[-flag]" is an option without a value
// and "[-opt <value>]" one with a value. Options may appear anywhere on the line until a lone
// "-", after which tokens starting with "-" are positional.
#ifndef OXADMIN_CMDLINE_PARSER_H
#define OXADMIN_CMDLINE_PARSER_H

#include <oxadmin/cmdline_token.h>
#include <oxadmin/cmdline_tokenizer.h>
#include <oxadmin/export.h>
#include <oxadmin/zutil.h>

#include <cstddef>

// The calling program's command type; the parser only stores a pointer to it.
class Command;

// One option of a usage: its name (such as "-force") and whether it takes a value.
class OXADMIN_EXPORT Option : public EKBToken {
public:
    static constexpr unsigned int flag = 0;       // no value
    static constexpr unsigned int withValue = 1;  // takes the next token as its value

    Option(const ZUTF8String_6_0& name, unsigned int kind);
    ~Option() override;

    unsigned int getKind() const { return kind_; }
    ZObject_6_0* clone() const override;

private:
    unsigned int kind_;
};

// An option found on a line: its index in the parser's option list and its value (empty for a
// flag).
class OXADMIN_EXPORT FoundOption : public ZObject_6_0 {
public:
    FoundOption(const ZUTF8String_6_0& value, unsigned int index);
    ~FoundOption() override;

    const ZUTF8String_6_0& getValue() const { return value_; }
    unsigned int getIndex() const { return index_; }
    ZObject_6_0* clone() const override;

private:
    ZUTF8String_6_0 value_;
    unsigned int index_;
};

class OXADMIN_EXPORT FoundOptionList : public ZArrayList_6_0 {
public:
    FoundOptionList() = default;
    FoundOptionList(const FoundOptionList&) = default;
    FoundOptionList& operator=(const FoundOptionList&) = default;
    ~FoundOptionList() override;

    // Element i; NULL when out of range or not a FoundOption.
    const FoundOption* getFoundOption(std::size_t i) const;
    ZObject_6_0* clone() const override;
};

class OXADMIN_EXPORT CommandParser : public ZObject_6_0 {
public:
    enum commandMode : unsigned int { normal = 0, deprecated = 1, undocumented = 2 };

    // Results of checkCommand.
    enum : int {
        notThisCommand = 0,   // no pattern token matched
        doesNotFit = 1,       // this command, but wrong keyword, argument count or option
        ambiguousOption = 2,  // an option abbreviation fits several options
        fitsAbbreviated = 3,  // fits, with a keyword or option abbreviated
        fitsExactly = 4,
    };

    CommandParser(Command* command, commandMode mode);
    CommandParser(const CommandParser&) = default;
    CommandParser& operator=(const CommandParser&) = default;
    ~CommandParser() override;

    Command* getCommand() const { return command_; }

    // Matches line against the command. For results 3 and 4 foundTokens() holds the matched
    // positional tokens and foundOptions() the options; for any other result both are empty.
    virtual int checkCommand(TokenList& line) = 0;
    virtual TokenList& foundTokens();
    virtual FoundOptionList& foundOptions();
    virtual ZUTF8String_6_0 getHelpTopic() const;  // "general"
    virtual ZUTF8String_6_0 getUsage() const = 0;
    virtual ZUTF8String_6_0 getDesc() const = 0;
    virtual commandMode getCmode() const;
    virtual bool isDeprecated() const;
    virtual void setDeprecated(commandMode mode);  // sets the mode, whatever it is
    virtual bool isUndocumented() const;

protected:
    Command* command_;
    TokenList foundTokens_;
    FoundOptionList foundOptions_;
    commandMode mode_;
};

class OXADMIN_EXPORT StdCmdParser : public CommandParser {
public:
    StdCmdParser(const char* usage, const char* desc, Command* command, commandMode mode = normal);
    StdCmdParser(const StdCmdParser&) = default;
    StdCmdParser& operator=(const StdCmdParser&) = default;
    ~StdCmdParser() override;

    int checkCommand(TokenList& line) override;
    // The lower-cased first keyword of the usage ("general" when the usage has none).
    ZUTF8String_6_0 getHelpTopic() const override;
    ZUTF8String_6_0 getUsage() const override;
    ZUTF8String_6_0 getDesc() const override;
    ZObject_6_0* clone() const override;

    // The usage's positional tokens and its options, in order; FoundOption indexes the latter.
    const TokenList& getPattern() const { return pattern_; }
    std::size_t optionCount() const { return options_.size(); }
    const Option* getOption(std::size_t i) const;

private:
    ZUTF8String_6_0 usage_;
    ZUTF8String_6_0 desc_;
    TokenList pattern_;
    ZArrayList_6_0 options_;
};

#endif

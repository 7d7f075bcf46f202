/*
 * Tests StdCmdParser, which checks a tokenized command line against a usage pattern of keywords,
 * placeholders, bracketed options and parenthesised lists. The check helper tokenizes a line, runs
 * checkCommand and collects the found tokens and options into an Outcome, so a whole result can be
 * compared in one expectation. Found options are recorded as their index in the usage's option
 * list plus their value, and option tokens are not included among the found tokens. In the tables,
 * 4 is a match with everything written out, 3 is a match that needed an abbreviation, and 0 and 1
 * are refusals; on a refusal both found lists are empty.
 */
#include <oxadmin/cmdline.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Texts = std::vector<std::string>;
using Options = std::vector<std::pair<unsigned int, std::string>>;

struct Outcome {
    int result;
    Texts tokens;
    Options options;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "result " << o.result << ", tokens";
    for (const auto& t : o.tokens) os << " [" << t << "]";
    os << ", options";
    for (const auto& [i, v] : o.options) os << " " << i << "=[" << v << "]";
    return os;
}

// Reads the found lists only after checkCommand, so they hold the results of this call alone.
Outcome check(CommandParser& parser, const char* line) {
    TokenList tokens;
    // The tokenizer must report success (1) for every test line, including the empty one.
    EXPECT_EQ(StdTokenizer().tokenize(line, tokens), 1) << line;
    Outcome o{parser.checkCommand(tokens), {}, {}};
    for (std::size_t i = 0; i < parser.foundTokens().size(); ++i)
        o.tokens.push_back(parser.foundTokens().getToken(i)->getText().str());
    for (std::size_t i = 0; i < parser.foundOptions().size(); ++i) {
        const FoundOption* f = parser.foundOptions().getFoundOption(i);
        o.options.emplace_back(f->getIndex(), f->getValue().str());
    }
    return o;
}

struct LineCase {
    const char* line;
    Outcome expected;
};

// The options are numbered in usage order: -force is 0 and -group is 1.
const char* const kUserCreate = "user create [-force] [-group <name>] <user-name>";

TEST(StdCmdParser, UserCreateLines) {
    StdCmdParser parser(kUserCreate, "Creates a user.", nullptr, CommandParser::normal);
    const LineCase cases[] = {
        {"user create bob", {4, {"user", "create", "bob"}, {}}},
        {"USER Create bob", {4, {"USER", "Create", "bob"}, {}}},
        {"us cr bob", {3, {"us", "cr", "bob"}, {}}},
        {"user create -f bob", {3, {"user", "create", "bob"}, {{0, ""}}}},
        {"user create -group admins bob", {4, {"user", "create", "bob"}, {{1, "admins"}}}},
        {"user -FORCE create bob -g admins", {3, {"user", "create", "bob"}, {{0, ""}, {1, "admins"}}}},
        {"user create - -bob", {4, {"user", "create", "-bob"}, {}}},
        {"user create bob - -force", {1, {}, {}}},
        {"user create", {1, {}, {}}},
        {"user delete bob", {1, {}, {}}},
        {"user create -x bob", {1, {}, {}}},
        {"user create bob extra", {1, {}, {}}},
        {"user create bob -group", {1, {}, {}}},  // no value follows, so it is no option
        {"user create \"\"", {4, {"user", "create", ""}, {}}},
        {"user \"\" bob", {1, {}, {}}},
        {"group list", {0, {}, {}}},
        {"", {0, {}, {}}},
        {"-force", {0, {}, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(check(parser, c.line), c.expected) << c.line;
}

// "-fo" is a prefix of both -force and -format. After the user name the result is 2, but before it
// the result is 1.
TEST(StdCmdParser, AmbiguousOptionCountsOnlyOnceEveryKeywordMatched) {
    StdCmdParser parser("user create [-force] [-format] <user-name>", "", nullptr, CommandParser::normal);
    const LineCase cases[] = {
        {"user create bob -fo", {2, {}, {}}},
        {"user create -fo bob", {1, {}, {}}},
        {"user create bob -form", {3, {"user", "create", "bob"}, {{1, ""}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(check(parser, c.line), c.expected) << c.line;

    StdCmdParser exact("x [-f] [-force]", "", nullptr, CommandParser::normal);
    // "-f" equals option 0 exactly, so it is not ambiguous with -force and the result is 4.
    EXPECT_EQ(check(exact, "x -f"), (Outcome{4, {"x"}, {{0, ""}}}));
}

TEST(StdCmdParser, ResultsClearEarlierFinds) {
    StdCmdParser parser(kUserCreate, "", nullptr, CommandParser::normal);
    ASSERT_EQ(check(parser, "user create -force bob").result, 4);
    // The -force found by the previous call does not carry over into this refused result.
    EXPECT_EQ(check(parser, "user create -x bob"), (Outcome{1, {}, {}}));
}

TEST(StdCmdParser, ListsOnTheLine) {
    StdCmdParser parser("attr set <name> ( <values> ) <last>", "", nullptr, CommandParser::normal);
    const LineCase cases[] = {
        {"attr set n (a b c) z", {4, {"attr", "set", "n", "(", "a", "b", "c", ")", "z"}, {}}},
        {"attr set n single z", {4, {"attr", "set", "n", "single", "z"}, {}}},
        {"attr set n () z", {4, {"attr", "set", "n", "(", ")", "z"}, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(check(parser, c.line), c.expected) << c.line;

    // A usage list of two placeholders still ends at its ")".
    StdCmdParser pair("cmd ( <a> <b> ) <last>", "", nullptr, CommandParser::normal);
    EXPECT_EQ(check(pair, "cmd (x y) z"), (Outcome{4, {"cmd", "(", "x", "y", ")", "z"}, {}}));
}

TEST(StdCmdParser, LoginFlagsAreKeywords) {
    StdCmdParser parser("login -m <name>", "", nullptr, CommandParser::normal);
    EXPECT_EQ(check(parser, "login -m bob").result, 4);
    // Unlike "us cr bob" against the user pattern, the abbreviation "lo" is refused here with 1.
    EXPECT_EQ(check(parser, "lo -m bob").result, 1);
}

TEST(StdCmdParser, NegativeValueOfSizeSettings) {
    StdCmdParser parser("config modify <server> set attribute <stanza> <key> <value>", "", nullptr,
                        CommandParser::normal);
    // -1 is accepted as the value for the max-size and failover-update-cookie keys, with result 3,
    // but not for another key.
    EXPECT_EQ(check(parser, "config modify srv set attribute logging max-size -1").result, 3);
    EXPECT_EQ(check(parser, "config modify srv set attribute cookies failover-update-cookie -1").result, 3);
    EXPECT_EQ(check(parser, "config modify srv set attribute logging other -1").result, 1);
}

TEST(StdCmdParser, UsageParts) {
    StdCmdParser parser("User Create [-force] [-group <name>] <user-name>", "Creates a user.", nullptr,
                        CommandParser::deprecated);
    // The help topic is the first keyword in lower case.
    EXPECT_EQ(parser.getHelpTopic().str(), "user");
    EXPECT_EQ(parser.getDesc().str(), "Creates a user.");
    // The pattern keeps three parts once the two options are taken out, and getOption past the
    // last option returns null.
    EXPECT_EQ(parser.getPattern().size(), 3u);
    ASSERT_EQ(parser.optionCount(), 2u);
    EXPECT_EQ(parser.getOption(0)->getText().str(), "-force");
    EXPECT_EQ(parser.getOption(0)->getKind(), Option::flag);
    EXPECT_EQ(parser.getOption(1)->getText().str(), "-group");
    EXPECT_EQ(parser.getOption(1)->getKind(), Option::withValue);
    EXPECT_EQ(parser.getOption(2), nullptr);

    StdCmdParser onlyOptions("[-force]", "", nullptr, CommandParser::normal);
    // A usage made only of options has the topic "general", and every line gives 0 against it.
    EXPECT_EQ(onlyOptions.getHelpTopic().str(), "general");
    EXPECT_EQ(check(onlyOptions, "-force").result, 0);
    EXPECT_EQ(check(onlyOptions, "anything").result, 0);
}

TEST(StdCmdParser, CommandModes) {
    StdCmdParser parser(kUserCreate, "", nullptr, CommandParser::deprecated);
    EXPECT_TRUE(parser.isDeprecated());
    EXPECT_FALSE(parser.isUndocumented());
    // Setting the undocumented mode replaces deprecated, so only one mode holds at a time.
    parser.setDeprecated(CommandParser::undocumented);
    EXPECT_FALSE(parser.isDeprecated());
    EXPECT_TRUE(parser.isUndocumented());
    EXPECT_EQ(parser.getCmode(), CommandParser::undocumented);
}

TEST(StdCmdParser, CloneParsesAlike) {
    auto original = std::make_unique<StdCmdParser>(kUserCreate, "d", nullptr, CommandParser::normal);
    std::unique_ptr<ZObject_6_0> copy(original->clone());
    // The original is destroyed before the clone is used, so the clone must work without it.
    original.reset();
    auto* parser = dynamic_cast<StdCmdParser*>(copy.get());
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->getUsage().str(), kUserCreate);
    EXPECT_EQ(check(*parser, "user create -g admins bob"), (Outcome{3, {"user", "create", "bob"}, {{1, "admins"}}}));
}

}  // namespace

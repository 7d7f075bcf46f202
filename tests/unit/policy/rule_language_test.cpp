/*
 * Tests the rule language through its two entry points. parseRule turns rule text into either a
 * rule or an error that carries a line, a column and a message. evaluate judges a parsed rule
 * against a RuleInputs record of user, object, request, context and environment values. The tests
 * cover evaluation over a sample office request and an anonymous one, 64-bit integer limits, where
 * and how each malformed text is refused, the nesting and length bounds, and thousands of randomly
 * mangled rules.
 */
#include "policy/rule_language.h"

#include <gtest/gtest.h>

#include <random>

using namespace oxpolicy::rules;

namespace {

// A staff member reading a report from the office at 09:30 on a Tuesday.
RuleInputs officeRequest() {
    // Each context value is a list of texts; the entries are chosen to hit special cases in the
    // table below.
    RuleInputs in;
    in.userId = "alice";
    in.userGroups = {"staff", "readers"};
    in.userAuthLevel = 2;
    in.objectName = "/App/reports/q3";
    in.requestPermission = "r";
    // "tags" holds two values, so only "in" can match it. "odd-name" cannot follow a dot and needs
    // the bracket form. "note" holds "12x", which is not an integer, so any integer comparison
    // with it is false.
    in.context = {{"amount", {"250"}}, {"region", {"north"}}, {"tags", {"a", "b"}}, {"odd-name", {"x"}}, {"note", {"12x"}}};
    // Minutes since midnight: 09:30 is 9 × 60 + 30 = 570, inside the 540..1020 working-hours
    // window used below.
    in.envTime = 570;
    // Tuesday is 2, so Sunday counts as 0; the weekend case below tests [0, 6].
    in.envWeekday = 2;
    in.envIp = "10.1.2.3";
    return in;
}

// Parses and then evaluates. A parse failure is reported with the error's description and the rule
// counts as false, so a case expecting false still fails the test if its text does not parse.
bool eval(const std::string& text, const RuleInputs& in) {
    ParseResult parsed = parseRule(text);
    EXPECT_TRUE(parsed.rule) << text << ": " << parsed.error.describe();
    return parsed.rule && evaluate(*parsed.rule, in);
}

TEST(RuleLanguage, EvaluatesOverTheRequestsInputs) {
    const RuleInputs in = officeRequest();
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"true", true},
        {"false", false},
        {"user.id == \"alice\"", true},
        {"user.id == \"Alice\"", false},  // texts compare byte for byte
        {"\"staff\" in user.groups", true},
        {"\"admins\" in user.groups", false},
        {"user.authlevel >= 2 and user.authlevel < 3", true},
        {"env.time >= 540 and env.time <= 1020 and env.weekday in [1, 2, 3, 4, 5]", true},
        {"env.weekday in [0, 6]", false},
        {"object.name >= \"/App/\" and object.name < \"/App0\"", true},  // a prefix, by order
        {"request.permission in [\"r\", \"l\"]", true},
        {"env.ip == \"10.1.2.3\"", true},
        {"context.region == \"north\" or context.region == \"south\"", true},
        {"context.amount > 100", true},      // a context value compares as an integer with an integer
        {"context.amount > \"3\"", false},   // ... and as a text with a text
        {"1000 > context.amount", true},
        {"context.note == 12", false},       // not an integer: the comparison is false
        {"context.note != 12", false},
        {"context[\"odd-name\"] == \"x\"", true},
        {"\"b\" in context.tags", true},
        {"context.tags == \"a\"", false},    // several values: only "in" looks at them
        {"exists context.region and not exists context.missing", true},
        {"context.missing == \"\"", false},  // absent: every comparison is false ...
        {"context.missing != \"\"", false},
        {"not (context.missing == \"\")", true},  // ... so "not ==" is not "!="
        {"not not true", true},
        {"false or false or true", true},
        {"true and (false or user.id != \"bob\")", true},
        {"not user.id == \"alice\"", false},  // "not" binds to the comparison
        {"\"x\" in []", false},
        {"# staff only, weekdays\n\"staff\" in user.groups # members\n  and env.weekday != 0", true},
    };
    // The rule text is added to each failure message so the broken case can be found.
    for (const Case& c : cases) EXPECT_EQ(eval(c.text, in), c.expected) << c.text;
}

TEST(RuleLanguage, AnUnauthenticatedRequestHasNoUserInputs) {
    // A default RuleInputs has no user inputs and no context. Every comparison or "in" that
    // touches an absent input is false, and "exists" on it is false too.
    RuleInputs anonymous;
    anonymous.envTime = 600;
    for (const char* text : {"user.id == \"alice\"", "user.id != \"alice\"", "\"staff\" in user.groups",
                             "user.authlevel < 1", "exists user.id", "env.time < context.limit"})
        EXPECT_FALSE(eval(text, anonymous)) << text;
    // Only a negated existence test and the environment values can make a rule true here.
    EXPECT_TRUE(eval("not exists user.id and env.time == 600", anonymous));
}

TEST(RuleLanguage, IntegersSpanTheir64BitRange) {
    RuleInputs in;
    // "over" is one past the 64-bit maximum. As a context value it is not an integer, so "> 0" is
    // false. Written directly in rule text, the same number is a parse error.
    in.context = {{"big", {"9223372036854775807"}}, {"small", {"-9223372036854775808"}}, {"over", {"9223372036854775808"}}};
    // The minimum parses because its minus sign belongs to the literal; the positive
    // 9223372036854775808 alone is out of range, as shown next.
    EXPECT_TRUE(eval("context.big == 9223372036854775807 and context.small == -9223372036854775808", in));
    EXPECT_FALSE(eval("context.over > 0", in));
    ParseResult over = parseRule("env.time > 9223372036854775808");
    ASSERT_FALSE(over.rule);
    EXPECT_NE(over.error.message.find("out of range"), std::string::npos);
}

// Each refusal says where (line, column in characters) and what was expected.
TEST(RuleLanguage, RefusesTextThatDoesNotParseAndSaysWhere) {
    // Lines and columns start at 1, and each message is matched as a substring. For example, in
    // the UTF-8 case each é is two bytes but one column, so the end of the text after "and" is
    // column 21 rather than 23.
    struct Case {
        const char* text;
        unsigned line, column;
        const char* says;
    } cases[] = {
        {"", 1, 1, "expected an expression but found the end of the rule"},
        {"user.id == (", 1, 12, "expected an input, a string or an integer after the comparison but found '('"},
        {"(true", 1, 6, "expected ')'"},
        {"true true", 1, 6, "expected 'and', 'or' or the end of the rule but found 'true'"},
        {"user.id", 1, 8, "expected a comparison or 'in' after user.id"},
        {"user.name == \"x\"", 1, 1, "unknown input 'user.name'"},
        {"user.id = \"x\"", 1, 9, "'=' is not an operator"},
        {"user.id == \"x", 1, 12, "the string is not closed"},
        {"user.id == \"a\nb\"", 1, 14, "a string cannot hold a line end"},
        {"user.id == \"\\q\"", 1, 13, "unknown escape"},
        {"env.time == \"noon\"", 1, 10, "cannot compare env.time with a string"},
        {"user.id < 5", 1, 9, "one is an integer, the other a text"},
        {"user.groups == \"staff\"", 1, 13, "user.groups has several values"},
        {"\"staff\" == user.groups", 1, 9, "user.groups has several values"},
        {"env.weekday in [1, \"2\"]", 1, 20, "either strings or integers"},
        {"user.id in \"alice\"", 1, 12, "expected an input or a list after 'in'"},
        {"exists \"x\"", 1, 8, "expected an input after 'exists'"},
        {"context. == 1", 1, 9, "expected a name after '.'"},
        {"context[\"\"] == 1", 1, 9, "expected the attribute name as a string"},
        {"true and\n  user.id == @", 2, 14, "unexpected character '@'"},
        // Columns count characters, not bytes.
        {"user.id == \"\xc3\xa9t\xc3\xa9\" and", 1, 21, "expected an expression"},
        {"user.id == \"\xff\"", 1, 13, "not valid UTF-8"},
        {"and", 1, 1, "expected an expression but found 'and'"},
    };
    // A refused text must produce no rule.
    for (const Case& c : cases) {
        ParseResult r = parseRule(c.text);
        ASSERT_FALSE(r.rule) << c.text;
        EXPECT_EQ(r.error.line, c.line) << c.text << ": " << r.error.describe();
        EXPECT_EQ(r.error.column, c.column) << c.text << ": " << r.error.describe();
        EXPECT_NE(r.error.message.find(c.says), std::string::npos) << c.text << ": " << r.error.describe();
    }
    // describe prefixes the message with "line L, column C: ". The full message may go on past the
    // expected substring, as "but found the end of the rule" does here.
    EXPECT_EQ(parseRule("(true").error.describe(), "line 1, column 6: expected ')' but found the end of the rule");
}

TEST(RuleLanguage, TextLengthAndNestingAreBounded) {
    std::string deep;
    // Exactly kMaxNesting parentheses are accepted; one more pair is refused.
    for (unsigned i = 0; i < kMaxNesting; ++i) deep += "(";
    deep += "true";
    for (unsigned i = 0; i < kMaxNesting; ++i) deep += ")";
    EXPECT_TRUE(parseRule(deep).rule);
    EXPECT_FALSE(parseRule("(" + deep + ")").rule);
    std::string nots;
    // This writes kMaxNesting + 1 "not"s, so each "not" counts as one nesting level, just as a
    // parenthesis does.
    for (unsigned i = 0; i <= kMaxNesting; ++i) nots += "not ";
    EXPECT_NE(parseRule(nots + "true").error.message.find("nests deeper"), std::string::npos);

    // A long flat chain is not deep: "and" and "or" take any number of operands.
    std::string chain = "true";
    while (chain.size() + 10 < kMaxRuleTextBytes) chain += " and true";
    // Each " and true" adds 9 bytes, and the loop stops at least 10 bytes below kMaxRuleTextBytes,
    // so the chain fits the length bound.
    ParseResult flat = parseRule(chain);
    ASSERT_TRUE(flat.rule) << flat.error.describe();
    // The rule is made only of literals, so empty inputs are enough to evaluate it.
    EXPECT_TRUE(evaluate(*flat.rule, {}));
    // Padding with kMaxRuleTextBytes spaces breaks the byte limit even though spaces alone would
    // parse.
    EXPECT_FALSE(parseRule(chain + std::string(kMaxRuleTextBytes, ' ')).rule);
}

// Mutations of valid rules never crash the parser, and whatever parses evaluates.
TEST(RuleLanguage, SurvivesMangledText) {
    // The two seeds between them use every kind of token the parser knows.
    const std::string seeds[] = {
        "\"staff\" in user.groups and (env.time >= 540 or not exists context.x)",
        "context[\"a b\"] in [\"x\", \"y\"] or user.authlevel != -3",
    };
    // The last three bytes are the two bytes of é followed by one byte that is never valid UTF-8.
    const std::string alphabet = "()[]\",.=!<>#\\ \n-0123456789abcdeinorstux\xc3\xa9\xff";
    // A fixed seed makes every run mangle the same texts, so a failure can be reproduced.
    std::mt19937 rng(20240611);
    const RuleInputs in = officeRequest();
    // Rounds alternate between the two seeds, and each round makes 1 to 4 random edits.
    for (int round = 0; round < 5000; ++round) {
        std::string text = seeds[round % 2];
        for (int edits = 1 + static_cast<int>(rng() % 4); edits > 0; --edits) {
            // The position may equal the size, so an insert can append at the end; erase and
            // replace skip that position.
            const std::size_t at = rng() % (text.size() + 1);
            switch (rng() % 3) {
                case 0: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                case 1: if (at < text.size()) text.erase(at, 1); break;
                default: if (at < text.size()) text[at] = alphabet[rng() % alphabet.size()]; break;
            }
        }
        ParseResult r = parseRule(text);
        // Whatever parses is only evaluated to show it does not crash; a refusal must still report
        // a line of at least 1.
        if (r.rule)
            (void)evaluate(*r.rule, in);
        else
            EXPECT_GE(r.error.line, 1u) << text;
    }
}

}  // namespace

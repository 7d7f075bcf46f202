// The authorization rule language: a boolean expression over the inputs of one access request,
// parsed once into a Rule and evaluated for each request. docs/authorization.md gives the grammar
// with examples; in short:
//
//     rule       := expr
//     expr       := term { "or" term }
//     term       := factor { "and" factor }
//     factor     := "not" factor | "(" expr ")" | "true" | "false" | "exists" input
//                 | operand ( compare operand | "in" ( input | list ) )
//     compare    := "==" | "!=" | "<" | "<=" | ">" | ">="
//     operand    := input | string | integer
//     list       := "[" [ literal { "," literal } ] "]"
//     input      := user.id | user.groups | user.authlevel | object.name | request.permission
//                 | env.time | env.weekday | env.ip | context.NAME | context[ string ]
//
// The language has no loops, no regular expressions and no calls: evaluation costs time linear in
// the rule's size. The text, the nesting depth and so the parser's recursion are bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oxpolicy::rules {

inline constexpr std::size_t kMaxRuleTextBytes = 8192;
// Parentheses, "not"s and lists nested in one another.
inline constexpr unsigned kMaxNesting = 32;

// The facts of one access request. Absent facts (nullopt, an empty list, a context attribute
// that is not there) are inputs with no value: see evaluate().
struct RuleInputs {
    std::optional<std::string> userId;  // absent for an unauthenticated request
    std::vector<std::string> userGroups;
    std::optional<std::int64_t> userAuthLevel;
    std::optional<std::string> objectName;
    std::optional<std::string> requestPermission;
    // The application context attributes of the request: name (case-sensitive) to its values.
    std::map<std::string, std::vector<std::string>, std::less<>> context;
    std::optional<std::int64_t> envTime;     // minutes after midnight, UTC
    std::optional<std::int64_t> envWeekday;  // 0 Sunday .. 6 Saturday, UTC
    std::optional<std::string> envIp;        // the client's address as text
};

// Where and why a text is not a rule. Lines and columns count from 1; a column counts characters
// (UTF-8 sequences), not bytes.
struct RuleError {
    unsigned line = 0;
    unsigned column = 0;
    std::string message;
    // "line 2, column 7: expected ')' but found 'and'"
    std::string describe() const;
};

enum class Input : std::uint8_t {
    UserId, UserGroups, UserAuthLevel, ObjectName, RequestPermission, EnvTime, EnvWeekday, EnvIp, Context
};

// A parsed rule. Cheap to copy; holds no reference to its text.
class Rule {
public:
    // What a literal or an input's value is.
    struct Value {
        bool isInteger = false;
        std::int64_t integer = 0;
        std::string text;
    };
    // A side of a comparison, the subject of "exists", or the list of "in".
    struct Operand {
        bool isInput = false;
        Input input = Input::UserId;
        std::string contextName;    // for Input::Context
        std::vector<Value> values;  // literals: one value; list literals: any number
    };
    enum class Op : std::uint8_t { Or, And, Not, True, False, Exists, In, Eq, Ne, Lt, Le, Gt, Ge };
    struct Node {
        Op op = Op::True;
        std::vector<std::uint32_t> children;  // nodes of Or, And (two or more) and Not (one)
        std::uint32_t left = 0, right = 0;    // operands of Exists (left), In and comparisons
        bool asIntegers = false;              // comparisons and In: compare as integers, else as text
    };

    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<Operand>& operands() const { return operands_; }
    std::uint32_t root() const { return root_; }

private:
    friend class Parser;
    std::vector<Node> nodes_;
    std::vector<Operand> operands_;
    std::uint32_t root_ = 0;
};

struct ParseResult {
    std::optional<Rule> rule;
    RuleError error;  // when there is no rule
};

ParseResult parseRule(std::string_view text);

// Whether the request's inputs satisfy the rule. Every input is a list of values (none when it is
// absent; user.groups and context attributes may have several). A comparison holds only when
// each side has exactly one value and the values compare: with an absent or several-valued side
// it is false, "!=" included (so "not (a == b)" and "a != b" differ for an absent a). "x in L"
// holds when x has one value equal to some value of L. "exists i" holds when i has a value.
// Integer comparisons of a text value (a context attribute) read it as a decimal integer; a text
// that is not one makes the comparison false.
bool evaluate(const Rule& rule, const RuleInputs& inputs);

}  // namespace oxpolicy::rules

/*
 * Turns rule text into a Rule, which is a flat array of nodes and operands plus a root index, and
 * evaluates a Rule against the inputs of one request. parseRule first checks the length of the
 * text. Parser then checks that the whole text is valid UTF-8, keeps one token of lookahead in
 * tok_ (filled by advance()), and builds nodes by recursive descent, with "and" binding tighter
 * than "or". Type checks made while parsing fix whether each comparison runs on integers or on
 * text. Every parse error is thrown as a Failure holding a byte offset, and parseRule's single
 * catch turns that offset into a line and column. evaluate walks the nodes from the root and turns
 * each operand into a list of values; a comparison whose side does not have exactly one value is
 * false.
 */
#include "policy/rule_language.h"

#include "runtime/zutil/utf8.h"

#include <limits>
#include <utility>

namespace oxpolicy::rules {

namespace {

// Names are ASCII only: a byte of 0x80 or more ends a name and is then lexed on its own as an
// unexpected character.
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer, strictly: an optional '-' and digits, nothing else.
std::optional<std::int64_t> parseInteger(std::string_view s) {
    // A lone "-" and the empty string both give nullopt. Leading zeros pass ("007" is 7), but a
    // '+' or any space makes the whole text fail.
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    // Accumulated as a negative number, whose range is the larger.
    std::int64_t v = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (char c : s) {
        if (!isDigit(c)) return std::nullopt;
        const int d = c - '0';
        // This is an exact overflow guard. Integer division truncates toward zero, so (kMin + d) /
        // 10 is the smallest v for which v * 10 - d stays at or above kMin. For the last digit of
        // "-9223372036854775808", v is -922337203685477580 and d is 8, which passes; a d of 9
        // would be rejected.
        if (v < (kMin + d) / 10) return std::nullopt;
        v = v * 10 - d;
    }
    // kMin cannot be negated, so "9223372036854775808" is rejected here even though its negative
    // was accepted.
    if (!negative) {
        if (v == kMin) return std::nullopt;
        v = -v;
    }
    return v;
}

// offset is a byte offset into the rule text; only parseRule converts it into a line and column.
struct Failure {
    std::size_t offset;
    std::string message;
};

enum class Tok : std::uint8_t { End, Name, String, Integer, LParen, RParen, LBracket, RBracket, Comma, Eq, Ne, Lt, Le, Gt, Ge };

struct Token {
    Tok kind = Tok::End;
    std::size_t offset = 0;
    std::string_view raw;
    // raw is the token's slice of the source, used for names, keywords and error excerpts. text is
    // the unescaped value and is set only for strings.
    std::string text;  // a string's value
    std::int64_t integer = 0;
};

// What an operand holds, for the checks made while parsing.
enum class Type : std::uint8_t { Text, Integer, Any, TextList };

struct InputInfo {
    const char* name;
    Input input;
    Type type;
};

// parseInput matches input names against this table exactly and case-sensitively. The Type drives
// check(), and a TextList input such as user.groups may only stand on the right of "in".
constexpr InputInfo kInputs[] = {
    {"user.id", Input::UserId, Type::Text},
    {"user.groups", Input::UserGroups, Type::TextList},
    {"user.authlevel", Input::UserAuthLevel, Type::Integer},
    {"object.name", Input::ObjectName, Type::Text},
    {"request.permission", Input::RequestPermission, Type::Text},
    {"env.time", Input::EnvTime, Type::Integer},
    {"env.weekday", Input::EnvWeekday, Type::Integer},
    {"env.ip", Input::EnvIp, Type::Text},
};

constexpr std::string_view kContextPrefix = "context.";

// Keywords are matched case-sensitively, so "AND" is lexed as a plain name and fails as an unknown
// input wherever an operand is expected.
bool isKeyword(std::string_view name) {
    for (const char* k : {"and", "or", "not", "in", "exists", "true", "false"})
        if (name == k) return true;
    return false;
}

}  // namespace

std::string RuleError::describe() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

// A single-use recursive-descent parser. pos_ is the next unread byte, tok_ is the current
// lookahead token, and depth_ counts open "not"s and parentheses. As a friend of Rule, it fills
// rule_'s arrays directly, and parse() moves rule_ out at the end.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Rule parse() {
        // Validating all of the text first lets later steps rely on whole UTF-8 sequences:
        // decodeUtf8 for the unexpected-character message, and the excerpt cut in found().
        for (std::size_t i = 0; i < text_.size();) {
            const std::size_t len = oxrt::decodeUtf8(text_, i);
            if (len == 0) throw Failure{i, "the text is not valid UTF-8"};
            i += len;
        }
        // Loads the first token, since every grammar method reads tok_ before consuming it.
        advance();
        rule_.root_ = parseExpr();
        // parseExpr returns at the first token it cannot use, so leftover input such as the ")" in
        // "a == 1 )" is reported here.
        if (tok_.kind != Tok::End) fail("expected 'and', 'or' or the end of the rule");
        return std::move(rule_);
    }

private:
    struct Parsed {
        std::uint32_t index;
        Type type;
        std::string what;  // for messages: "env.time", "a string"
    };

    [[noreturn]] void fail(const std::string& expected) const {
        throw Failure{tok_.offset, expected + " but found " + found()};
    }

    // raw[cut] is the first byte left out of the excerpt. Stepping back over continuation bytes
    // (10xxxxxx) keeps the excerpt from ending in the middle of a multi-byte character.
    std::string found() const {
        if (tok_.kind == Tok::End) return "the end of the rule";
        std::string_view raw = tok_.raw;
        if (raw.size() > 32) {
            std::size_t cut = 32;
            while (cut > 0 && (static_cast<unsigned char>(raw[cut]) & 0xC0) == 0x80) --cut;
            return "'" + std::string(raw.substr(0, cut)) + "...'";
        }
        return "'" + std::string(raw) + "'";
    }

    bool isName(const char* keyword) const { return tok_.kind == Tok::Name && tok_.raw == keyword; }

    // --- lexer ---

    void advance() {
        // Blank space and '#' comments, which run to the end of the line, may appear between any
        // two tokens.
        skipSpace();
        // Resetting tok_ means an End token has an empty raw and an offset equal to the text's
        // size, which found() and fail() rely on.
        tok_ = Token{};
        tok_.offset = pos_;
        if (pos_ >= text_.size()) return;
        const char c = text_[pos_];
        auto single = [&](Tok kind, std::size_t len) {
            tok_.kind = kind;
            tok_.raw = text_.substr(pos_, len);
            pos_ += len;
        };
        const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        switch (c) {
            case '(': return single(Tok::LParen, 1);
            case ')': return single(Tok::RParen, 1);
            case '[': return single(Tok::LBracket, 1);
            case ']': return single(Tok::RBracket, 1);
            case ',': return single(Tok::Comma, 1);
            case '=':
                if (next == '=') return single(Tok::Eq, 2);
                throw Failure{pos_, "'=' is not an operator: write '=='"};
            case '!':
                if (next == '=') return single(Tok::Ne, 2);
                throw Failure{pos_, "'!' is not an operator: write '!=' or 'not'"};
            case '<': return next == '=' ? single(Tok::Le, 2) : single(Tok::Lt, 1);
            case '>': return next == '=' ? single(Tok::Ge, 2) : single(Tok::Gt, 1);
            case '"': return lexString();
            default: break;
        }
        // A '-' immediately followed by a digit starts a negative literal. The language has no
        // minus operator, so "- 5" fails here as an unexpected '-'.
        if (isDigit(c) || (c == '-' && isDigit(next))) return lexInteger();
        if (isNameStart(c)) return lexName();
        // The excerpt is the whole UTF-8 character at pos_, not just its first byte.
        throw Failure{pos_, "unexpected character '" + std::string(text_.substr(pos_, oxrt::decodeUtf8(text_, pos_))) + "'"};
    }

    void skipSpace() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    // Reads a dotted name such as "user.id" as a single token. Each '.' must be followed by a name
    // start, so "user." and "user.1" fail at the byte after the dot.
    void lexName() {
        const std::size_t start = pos_;
        for (;;) {
            while (pos_ < text_.size() && isNameChar(text_[pos_])) ++pos_;
            if (pos_ < text_.size() && text_[pos_] == '.') {
                if (pos_ + 1 >= text_.size() || !isNameStart(text_[pos_ + 1]))
                    throw Failure{pos_ + 1, "expected a name after '.'"};
                ++pos_;
                continue;
            }
            break;
        }
        tok_.kind = Tok::Name;
        tok_.raw = text_.substr(start, pos_ - start);
    }

    // Digits are read greedily and then range-checked. "99999999999999999999" fails here; in
    // "12abc", "12" becomes an integer and "abc" the next token.
    void lexInteger() {
        const std::size_t start = pos_;
        if (text_[pos_] == '-') ++pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
        tok_.raw = text_.substr(start, pos_ - start);
        std::optional<std::int64_t> v = parseInteger(tok_.raw);
        if (!v) throw Failure{start, "the integer " + std::string(tok_.raw) + " is out of range"};
        tok_.kind = Tok::Integer;
        tok_.integer = *v;
    }

    // start is the opening quote. raw covers both quotes and value holds the unescaped bytes.
    // Non-ASCII bytes are copied as they are, while a raw newline or tab must be written as \n or
    // \t.
    void lexString() {
        const std::size_t start = pos_++;
        std::string value;
        for (;;) {
            if (pos_ >= text_.size()) throw Failure{start, "the string is not closed"};
            const char c = text_[pos_];
            if (c == '"') break;
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                throw Failure{pos_, "a string cannot hold a line end or control character (write \\n or \\t)"};
            if (c == '\\') {
                const char e = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
                if (e == '"' || e == '\\') value += e;
                else if (e == 'n') value += '\n';
                else if (e == 't') value += '\t';
                else throw Failure{pos_, "unknown escape: a string knows \\\", \\\\, \\n and \\t"};
                // Skips the backslash together with its escape letter.
                pos_ += 2;
                continue;
            }
            value += c;
            ++pos_;
        }
        // Steps past the closing quote so that raw includes it.
        ++pos_;
        tok_.kind = Tok::String;
        tok_.raw = text_.substr(start, pos_ - start);
        tok_.text = std::move(value);
    }

    // --- grammar ---

    std::uint32_t addNode(Rule::Node node) {
        rule_.nodes_.push_back(std::move(node));
        return static_cast<std::uint32_t>(rule_.nodes_.size() - 1);
    }

    std::uint32_t addOperand(Rule::Operand operand) {
        rule_.operands_.push_back(std::move(operand));
        return static_cast<std::uint32_t>(rule_.operands_.size() - 1);
    }

    // Bounds the parser's recursion and, with it, the depth of the node tree. A successful factor
    // undoes the increment itself; a throw ends the parse, so the count needs no restoring.
    void enter() {
        if (++depth_ > kMaxNesting)
            throw Failure{tok_.offset, "the rule nests deeper than " + std::to_string(kMaxNesting) + " levels"};
    }

    // For Or, each child is an And chain; for And, each child is a factor. So "a or b and c"
    // becomes Or(a, And(b, c)), and "a and b and c" becomes one And with three children. A chain
    // of one yields its child as is, so no Or or And node ever has a single child.
    std::uint32_t parseChain(Rule::Op op, const char* keyword) {
        std::vector<std::uint32_t> children{op == Rule::Op::Or ? parseChain(Rule::Op::And, "and") : parseFactor()};
        while (isName(keyword)) {
            advance();
            children.push_back(op == Rule::Op::Or ? parseChain(Rule::Op::And, "and") : parseFactor());
        }
        if (children.size() == 1) return children[0];
        Rule::Node node;
        node.op = op;
        node.children = std::move(children);
        return addNode(std::move(node));
    }

    std::uint32_t parseExpr() { return parseChain(Rule::Op::Or, "or"); }

    // Keywords are checked first because they lex as names. Anything else must be an operand
    // followed by "in" or a comparison, so a bare "exists"-less input such as "user.id" on its own
    // is an error.
    std::uint32_t parseFactor() {
        Rule::Node node;
        if (isName("not")) {
            enter();
            advance();
            node.op = Rule::Op::Not;
            node.children.push_back(parseFactor());
            --depth_;
            return addNode(std::move(node));
        }
        if (tok_.kind == Tok::LParen) {
            enter();
            advance();
            const std::uint32_t inner = parseExpr();
            if (tok_.kind != Tok::RParen) fail("expected ')'");
            advance();
            --depth_;
            return inner;
        }
        if (isName("true") || isName("false")) {
            node.op = isName("true") ? Rule::Op::True : Rule::Op::False;
            advance();
            return addNode(std::move(node));
        }
        if (isName("exists")) {
            advance();
            node.op = Rule::Op::Exists;
            node.left = parseInput("expected an input after 'exists'").index;
            return addNode(std::move(node));
        }
        const Parsed left = parseOperand("expected an expression");
        // Type errors from check() point at the operator rather than at either operand.
        const std::size_t opOffset = tok_.offset;
        if (isName("in")) {
            advance();
            // The right side of "in" is a bracketed literal list or an input. A single string or
            // integer is not accepted, because parseInput fails on it.
            const Parsed list = tok_.kind == Tok::LBracket ? parseList() : parseInput("expected an input or a list after 'in'");
            node.op = Rule::Op::In;
            node.left = left.index;
            node.right = list.index;
            // Membership in a TextList is checked as if against one text. So "\"ops\" in
            // user.groups" passes, and "5 in user.groups" fails with the integer-versus-text
            // message.
            node.asIntegers = check(left, list.type == Type::TextList ? Type::Text : list.type, list.what, opOffset, true);
            return addNode(std::move(node));
        }
        switch (tok_.kind) {
            case Tok::Eq: node.op = Rule::Op::Eq; break;
            case Tok::Ne: node.op = Rule::Op::Ne; break;
            case Tok::Lt: node.op = Rule::Op::Lt; break;
            case Tok::Le: node.op = Rule::Op::Le; break;
            case Tok::Gt: node.op = Rule::Op::Gt; break;
            case Tok::Ge: node.op = Rule::Op::Ge; break;
            default: fail("expected a comparison or 'in' after " + left.what);
        }
        advance();
        const Parsed right = parseOperand("expected an input, a string or an integer after the comparison");
        // A several-valued input cannot be the right side of a comparison. The left side gets the
        // same check inside check().
        if (right.type == Type::TextList)
            throw Failure{opOffset, right.what + " has several values: test it with 'in'"};
        node.left = left.index;
        node.right = right.index;
        node.asIntegers = check(left, right.type, right.what, opOffset, false);
        return addNode(std::move(node));
    }

    // Whether left and a right side of type right compare as integers; throws when they cannot
    // be compared at all.
    static bool check(const Parsed& left, Type right, const std::string& rightWhat, std::size_t at, bool membership) {
        // The left side may never be several-valued, whether in a comparison or in "in".
        if (left.type == Type::TextList)
            throw Failure{at, left.what + " has several values: write '\"value\" in " + left.what + "'"};
        if ((left.type == Type::Integer && right == Type::Text) || (left.type == Type::Text && right == Type::Integer))
            throw Failure{at, std::string(membership ? "cannot look for " : "cannot compare ") + left.what +
                                  (membership ? " in " : " with ") + rightWhat +
                                  ": one is an integer, the other a text"};
        // Any (a context attribute or an empty list) passes the type check against every type. The
        // result is integer comparison when either side is Integer: "context.level >= 3" compares
        // as integers, while "context.a == context.b" and "context.a == \"x\"" compare as text.
        return left.type == Type::Integer || right == Type::Integer;
    }

    Parsed parseOperand(const std::string& expected) {
        if (tok_.kind == Tok::String || tok_.kind == Tok::Integer) {
            Rule::Operand operand;
            Rule::Value v;
            v.isInteger = tok_.kind == Tok::Integer;
            v.integer = tok_.integer;
            // tok_.text is moved out before advance() replaces tok_.
            v.text = std::move(tok_.text);
            operand.values.push_back(std::move(v));
            const bool integer = tok_.kind == Tok::Integer;
            advance();
            return {addOperand(std::move(operand)), integer ? Type::Integer : Type::Text,
                    integer ? "an integer" : "a string"};
        }
        return parseInput(expected);
    }

    Parsed parseInput(const std::string& expected) {
        if (tok_.kind != Tok::Name || isKeyword(tok_.raw)) fail(expected);
        Rule::Operand operand;
        operand.isInput = true;
        const std::string name(tok_.raw);
        // The bracket form takes any non-empty string as the attribute name, including names that
        // a dotted "context.NAME" could not spell, such as names with spaces or dashes.
        if (name == "context") {
            advance();
            if (tok_.kind != Tok::LBracket) fail("expected '.' or '[' after 'context'");
            advance();
            if (tok_.kind != Tok::String || tok_.text.empty()) fail("expected the attribute name as a string");
            operand.input = Input::Context;
            operand.contextName = std::move(tok_.text);
            advance();
            if (tok_.kind != Tok::RBracket) fail("expected ']'");
            advance();
            std::string what = "context[\"" + operand.contextName + "\"]";
            return {addOperand(std::move(operand)), Type::Any, std::move(what)};
        }
        // Everything after "context." becomes the attribute name, so "context.a.b" names the
        // attribute "a.b".
        if (name.size() > kContextPrefix.size() && name.compare(0, kContextPrefix.size(), kContextPrefix) == 0) {
            operand.input = Input::Context;
            operand.contextName = name.substr(kContextPrefix.size());
            advance();
            return {addOperand(std::move(operand)), Type::Any, name};
        }
        for (const InputInfo& info : kInputs) {
            if (name == info.name) {
                operand.input = info.input;
                advance();
                return {addOperand(std::move(operand)), info.type, name};
            }
        }
        // tok_ is still the name token here, so the error points at the unknown name.
        throw Failure{tok_.offset, "unknown input '" + name + "'"};
    }

    // Entered with tok_ on '['. A comma is required between elements and a trailing comma is
    // rejected, so "[1,]" fails because it expects a string or an integer. Reaching the end of the
    // text inside a list fails through one of those same checks.
    Parsed parseList() {
        advance();
        Rule::Operand operand;
        std::optional<bool> integers;
        while (tok_.kind != Tok::RBracket) {
            if (!operand.values.empty()) {
                if (tok_.kind != Tok::Comma) fail("expected ',' or ']'");
                advance();
            }
            if (tok_.kind != Tok::String && tok_.kind != Tok::Integer) fail("expected a string or an integer in the list");
            const bool integer = tok_.kind == Tok::Integer;
            if (integers && *integers != integer)
                throw Failure{tok_.offset, "a list holds either strings or integers, not both"};
            integers = integer;
            Rule::Value v;
            v.isInteger = integer;
            v.integer = tok_.integer;
            v.text = std::move(tok_.text);
            operand.values.push_back(std::move(v));
            advance();
        }
        // Consumes the closing ']'.
        advance();
        // An empty list is of type Any, so it type-checks against anything; at evaluation it never
        // matches.
        if (!integers) return {addOperand(std::move(operand)), Type::Any, "an empty list"};
        return {addOperand(std::move(operand)), *integers ? Type::Integer : Type::Text,
                *integers ? "a list of integers" : "a list of strings"};
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    Token tok_;
    unsigned depth_ = 0;
    Rule rule_;
};

ParseResult parseRule(std::string_view text) {
    ParseResult result;
    // The limit is counted in bytes, not characters, and is checked before any parsing.
    if (text.size() > kMaxRuleTextBytes) {
        result.error = {1, 1, "the rule is longer than " + std::to_string(kMaxRuleTextBytes) + " bytes"};
        return result;
    }
    try {
        result.rule = Parser(text).parse();
    } catch (const Failure& f) {
        // Columns count characters: every byte that does not continue a UTF-8 sequence.
        unsigned line = 1, column = 1;
        for (std::size_t i = 0; i < f.offset && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        result.error = {line, column, f.message};
    }
    return result;
}

// --- evaluation ---

namespace {

// A view into either the rule's literals or the caller's inputs, valid only while evaluate runs.
struct ValueRef {
    bool isInteger = false;
    std::int64_t integer = 0;
    std::string_view text;
};

// At most a few values, so a small vector; inputs are referred to, never copied.
std::vector<ValueRef> valuesOf(const Rule::Operand& operand, const RuleInputs& in) {
    std::vector<ValueRef> out;
    auto text = [&out](const std::optional<std::string>& v) {
        if (v) out.push_back({false, 0, *v});
    };
    auto integer = [&out](const std::optional<std::int64_t>& v) {
        if (v) out.push_back({true, *v, {}});
    };
    auto texts = [&out](const std::vector<std::string>& vs) {
        for (const std::string& v : vs) out.push_back({false, 0, v});
    };
    // A literal gives its single value, and a list literal gives all of its values.
    if (!operand.isInput) {
        for (const Rule::Value& v : operand.values) out.push_back({v.isInteger, v.integer, v.text});
        return out;
    }
    switch (operand.input) {
        case Input::UserId: text(in.userId); break;
        case Input::UserGroups: texts(in.userGroups); break;
        case Input::UserAuthLevel: integer(in.userAuthLevel); break;
        case Input::ObjectName: text(in.objectName); break;
        case Input::RequestPermission: text(in.requestPermission); break;
        case Input::EnvTime: integer(in.envTime); break;
        case Input::EnvWeekday: integer(in.envWeekday); break;
        case Input::EnvIp: text(in.envIp); break;
        case Input::Context: {
            auto it = in.context.find(operand.contextName);
            if (it != in.context.end()) texts(it->second);
            break;
        }
    }
    return out;
}

// -1, 0 or 1; nullopt when the values do not compare (a text that is no integer).
std::optional<int> compare(const ValueRef& a, const ValueRef& b, bool asIntegers) {
    if (asIntegers) {
        const std::optional<std::int64_t> x = a.isInteger ? a.integer : parseInteger(a.text);
        const std::optional<std::int64_t> y = b.isInteger ? b.integer : parseInteger(b.text);
        if (!x || !y) return std::nullopt;
        return *x < *y ? -1 : *x > *y ? 1 : 0;
    }
    // The parser lets only texts compare as texts.
    if (a.isInteger || b.isInteger) return std::nullopt;
    const int c = a.text.compare(b.text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Only the six comparison ops reach this function; any other op gives false.
bool holds(Rule::Op op, int c) {
    switch (op) {
        case Rule::Op::Eq: return c == 0;
        case Rule::Op::Ne: return c != 0;
        case Rule::Op::Lt: return c < 0;
        case Rule::Op::Le: return c <= 0;
        case Rule::Op::Gt: return c > 0;
        case Rule::Op::Ge: return c >= 0;
        default: return false;
    }
}

// The recursion depth follows the depth of the tree, which the parser's nesting limit bounds. Or
// and And stop at the first child that decides the result.
bool evaluateNode(const Rule& rule, std::uint32_t index, const RuleInputs& in) {
    const Rule::Node& node = rule.nodes()[index];
    switch (node.op) {
        case Rule::Op::True: return true;
        case Rule::Op::False: return false;
        case Rule::Op::Not: return !evaluateNode(rule, node.children[0], in);
        case Rule::Op::Or:
            for (std::uint32_t child : node.children)
                if (evaluateNode(rule, child, in)) return true;
            return false;
        case Rule::Op::And:
            for (std::uint32_t child : node.children)
                if (!evaluateNode(rule, child, in)) return false;
            return true;
        case Rule::Op::Exists: return !valuesOf(rule.operands()[node.left], in).empty();
        case Rule::Op::In: {
            const std::vector<ValueRef> x = valuesOf(rule.operands()[node.left], in);
            // The left side must have exactly one value, so a context attribute with two values is
            // in no list.
            if (x.size() != 1) return false;
            for (const ValueRef& v : valuesOf(rule.operands()[node.right], in))
                if (compare(x[0], v, node.asIntegers) == 0) return true;
            return false;
        }
        default: {
            const std::vector<ValueRef> a = valuesOf(rule.operands()[node.left], in);
            const std::vector<ValueRef> b = valuesOf(rule.operands()[node.right], in);
            // An absent or several-valued side makes every comparison false, whatever the op.
            if (a.size() != 1 || b.size() != 1) return false;
            const std::optional<int> c = compare(a[0], b[0], node.asIntegers);
            return c && holds(node.op, *c);
        }
    }
}

}  // namespace

bool evaluate(const Rule& rule, const RuleInputs& inputs) {
    // A Rule with no nodes, such as a default-constructed one, evaluates to false instead of
    // reading nodes()[0].
    if (rule.nodes().empty()) return false;
    return evaluateNode(rule, rule.root(), inputs);
}

}  // namespace oxpolicy::rules

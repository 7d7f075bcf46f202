// The command interpreter: one StdCmdParser per row of the command tables, matching a line
// against all of them, help generated from their usages and descriptions, and the history.
#include "cli.h"

#include "runtime/zutil/secret.h"
#include "runtime/zutil/terminal_password.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace oxcli {

// One row of a command table paired with the parser built from its usage. spec points into a
// static table.
struct Shell::Entry {
    const CommandSpec* spec;
    StdCmdParser parser;
};

namespace {

// "<x>" and "{x}" are values. A one-character token or a bare "<" is a keyword.
bool isPlaceholder(const std::string& t) {
    return t.size() >= 2 && ((t.front() == '<' && t.back() == '>') || (t.front() == '{' && t.back() == '}'));
}

// Past the end it returns a static empty string, so the reference stays valid.
const std::string& text(const TokenList& list, std::size_t i) {
    static const std::string empty;
    const EKBToken* t = list.getToken(i);
    return t ? t->getText().str() : empty;
}

// How many keywords of the usage the line matches before the first mismatch: used to show, for
// a line that fits no command, only the usages of the commands it was closest to.
// The line tokens that matched keywords are put in matched when it is given.
int keywordScore(const StdCmdParser& parser, const TokenList& line, std::vector<std::size_t>* matched = nullptr) {
    // Example: the usage "user list <pattern>" against the line "user -x foo". The dash word is
    // skipped, "user" scores 1, and "foo" against "list" stops the walk with a score of 1.
    const TokenList& pattern = parser.getPattern();
    int score = 0;
    std::size_t i = 0;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        while (i < line.size() && text(line, i).starts_with("-")) ++i;
        if (i >= line.size()) break;
        const std::string& p = text(pattern, k);
        // The walk stops at a parenthesised list; its length varies.
        if (p == "(" || p == ")") break;
        if (!isPlaceholder(p)) {
            // A placeholder scores nothing but consumes one line word.
            if (!line.getToken(i)->partialMatch(p.c_str())) break;
            ++score;
            if (matched) matched->push_back(i);
        }
        ++i;
    }
    return score;
}

// A value such as -1 is no option, but the toolkit reads every word that starts with a dash as
// one: while a line is matched such a value carries a mark in place of its dash, and the values
// get their dash back.
constexpr char kNegativeMark = '\x01';

// "-1" and "-42x" count as negative. "-" and "-a" do not.
bool looksNegative(const std::string& t) { return t.size() > 1 && t[0] == '-' && t[1] >= '0' && t[1] <= '9'; }

std::string unmark(const std::string& t) {
    return !t.empty() && t[0] == kNegativeMark ? "-" + t.substr(1) : t;
}

// Example: "-5" becomes the mark followed by "5". The original command line text is carried over
// unchanged.
TokenList markNegatives(const TokenList& line) {
    TokenList out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::string& t = text(line, i);
        out.addToken(EKBToken(looksNegative(t) ? (std::string(1, kNegativeMark) + t.substr(1)).c_str() : t.c_str()));
    }
    out.setCommandLine(line.getCommandLine());
    return out;
}

// The values of the placeholders and lists, walking the usage and the found tokens together.
std::vector<std::vector<std::string>> valuesOf(const StdCmdParser& parser, const TokenList& found) {
    // Example: the usage "config value set <cfg-file> <stanza> <key> ( <value> )" and the tokens
    // "a.conf s k ( x y )" give [["a.conf"], ["s"], ["k"], ["x", "y"]]. A lone "z" in place of the
    // list gives ["z"].
    std::vector<std::vector<std::string>> values;
    const TokenList& pattern = parser.getPattern();
    std::size_t i = 0;
    for (std::size_t k = 0; k < pattern.size() && i < found.size(); ++k) {
        const std::string& p = text(pattern, k);
        if (p == "(") {
            std::vector<std::string> items;
            if (text(found, i) == "(") {
                // The inner loop stops at ")", and the ++i below steps past it.
                for (++i; i < found.size() && text(found, i) != ")"; ++i) items.push_back(unmark(text(found, i)));
            } else {
                items.push_back(unmark(text(found, i)));
            }
            ++i;
            while (k < pattern.size() && text(pattern, k) != ")") ++k;
            values.push_back(std::move(items));
            continue;
        }
        // Keywords consume a token but add no value.
        if (isPlaceholder(p)) values.push_back({unmark(text(found, i))});
        ++i;
    }
    return values;
}

// The line as it goes into the history: every token that equals the secret value is masked.
std::string historyLine(const TokenList& line, const std::string* secret) {
    // Without a secret, the line goes in exactly as typed.
    if (!secret) return line.getCommandLine().str();
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::string& t = text(line, i);
        // Any token equal to the secret is masked, even a keyword with the same text. Quotes are
        // added back only around tokens that contain a space. runText refuses to repeat a line
        // that contains "***".
        const std::string shown = t == *secret ? "***" : t;
        out += (out.empty() ? "" : " ") + (shown.find(' ') != std::string::npos ? "\"" + shown + "\"" : shown);
    }
    return out;
}

// True when every keyword of a matched line is written in full: "user list -p a*" then means
// "user list", not "user list-dn", although both fit with an abbreviation.
bool keywordsInFull(StdCmdParser& parser) {
    // Found tokens are lowered before comparing, so "LIST" counts as written in full against
    // "list".
    const TokenList& pattern = parser.getPattern();
    const TokenList& found = parser.foundTokens();
    std::size_t i = 0;
    for (std::size_t k = 0; k < pattern.size() && i < found.size(); ++k) {
        const std::string& p = text(pattern, k);
        if (p == "(") {
            // A parenthesised list is skipped in both the tokens and the pattern, exactly as
            // valuesOf walks it.
            if (text(found, i) == "(")
                while (i < found.size() && text(found, i) != ")") ++i;
            ++i;
            while (k < pattern.size() && text(pattern, k) != ")") ++k;
            continue;
        }
        if (!isPlaceholder(p) && EKBToken(text(found, i).c_str()).getLower().str() != p) return false;
        ++i;
    }
    return true;
}

std::size_t editDistance(const std::string& a, const std::string& b) {
    // Levenshtein distance kept in a single row: "lst" against "list" gives 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            // The three candidates are a deletion, an insertion, and a match or substitution from
            // the diagonal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// How far a word is from a keyword: a typing slip in it or in the abbreviation of it; 3 and more
// is not close.
std::size_t slip(const std::string& word, const std::string& keyword) {
    // Example: "polx" against "policy". The full distance is 3, but the prefix "poli" is 1 away,
    // plus 1, giving 2, which counts as close.
    const std::string w = EKBToken(word.c_str()).getLower().str();
    // Empty words, dash words and words more than 2 longer than the keyword are never close.
    if (w.empty() || w.front() == '-' || w.size() > keyword.size() + 2) return 3;
    std::size_t d = editDistance(w, keyword);
    if (w.size() >= 3) d = std::min(d, editDistance(w, keyword.substr(0, w.size())) + 1);
    return d;
}

// The keywords among candidates closest to word (none when none is close).
std::vector<std::string> closest(const std::string& word, const std::vector<std::string>& candidates) {
    // best starts at 3, so only slips of 0 to 2 qualify. Each keyword appears once in the result.
    std::size_t best = 3;
    for (const std::string& c : candidates) best = std::min(best, slip(word, c));
    std::vector<std::string> out;
    for (const std::string& c : candidates)
        if (best < 3 && slip(word, c) == best && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    return out;
}

// Where a line leaves a usage: the line token and the pattern keyword that differ, or false
// when the keywords fit.
bool keywordMismatch(const StdCmdParser& parser, const TokenList& line, std::size_t& at, std::string& keyword) {
    // Walks the line the same way keywordScore does, but returns the first line position whose
    // keyword does not fit.
    const TokenList& pattern = parser.getPattern();
    std::size_t i = 0;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        while (i < line.size() && text(line, i).starts_with("-")) ++i;
        if (i >= line.size()) return false;
        const std::string& p = text(pattern, k);
        if (p == "(" || p == ")") return false;
        if (!isPlaceholder(p) && !line.getToken(i)->partialMatch(p.c_str())) {
            at = i;
            keyword = p;
            return true;
        }
        ++i;
    }
    return false;
}

std::string joined(const std::vector<std::string>& words, const char* separator) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
    return out;
}

}  // namespace

const std::string& Invocation::arg(std::size_t i) const {
    static const std::string empty;
    // An index past the end, or an empty parenthesised list, gives the static empty string.
    return i < values.size() && !values[i].empty() ? values[i].front() : empty;
}

bool Invocation::hasOption(const char* name) const {
    for (const auto& o : options)
        if (o.first == name) return true;
    return false;
}

// When an option is repeated, the last one wins: "-port 1 -port 2" gives "2".
const std::string* Invocation::option(const char* name) const {
    const std::string* found = nullptr;
    for (const auto& o : options)
        if (o.first == name) found = &o.second;
    return found;
}

// Every occurrence is kept, in the order typed.
std::vector<std::string> Invocation::optionValues(const char* name) const {
    std::vector<std::string> found;
    for (const auto& o : options)
        if (o.first == name) found.push_back(o.second);
    return found;
}

namespace {

// The policy a refused password missed, with the value in force for user (the user's own, else
// the global one): "the minimum length in force is 12".
std::string passwordPolicyHint(Invocation& in, unsigned int code, const std::string& user) {
    using Get = oxadmin_boolean (*)(oxadmin_context, unsigned int*, unsigned int*, oxadmin_response*);
    using GetUser = oxadmin_boolean (*)(oxadmin_context, const char*, unsigned int*, unsigned int*, oxadmin_response*);
    // Pairs a refusal code with its wording, its policy name and the global and per-user getters.
    struct Rule {
        unsigned int code;
        const char* what;
        const char* policy;
        Get global;
        GetUser own;
    };
    static const Rule rules[] = {
        {0x15E40010, "minimum length", "min-password-length", oxadmin_context_getminpwdlen, oxadmin_user_getminpwdlen},
        {0x15E40011, "minimum number of letters", "min-password-alphas", oxadmin_context_getminpwdalphas,
         oxadmin_user_getminpwdalphas},
        {0x15E40012, "minimum number of other characters", "min-password-non-alphas",
         oxadmin_context_getminpwdnonalphas, oxadmin_user_getminpwdnonalphas},
        {0x15E40013, "most repeats of one character", "max-password-repeated-chars",
         oxadmin_context_getmaxpwdrepchars, oxadmin_user_getmaxpwdrepchars},
    };
    // Without a session context, no values can be looked up and no hint is given.
    if (!in.session.ctx()) return {};
    for (const Rule& r : rules) {
        if (r.code != code) continue;
        // unset starts at 1, so a skipped or failed per-user query falls through to the global
        // one.
        unsigned int value = 0, unset = 1;
        oxadmin_response rsp = nullptr;
        // The per-user value is queried only when a user is named.
        if (!user.empty() && r.own(in.session.ctx(), user.c_str(), &value, &unset, &rsp) != OXADMIN_TRUE) unset = 1;
        oxadmin_free(rsp);
        rsp = nullptr;
        // The global value is used only when the user has none of their own.
        if (unset && r.global(in.session.ctx(), &value, &unset, &rsp) != OXADMIN_TRUE) unset = 1;
        oxadmin_free(rsp);
        // When neither level sets a value, no hint is given rather than a guessed number.
        if (unset) return {};
        return std::string("the ") + r.what + " in force is " + std::to_string(value) + " (policy get " + r.policy +
               (user.empty() ? "" : " -user " + user) + ")";
    }
    if (code == 0x15E40015) return "the password policy allows no spaces (policy get password-spaces)";
    return {};
}

}  // namespace

// Reports a failure, adds a policy hint for each code in the hinted range, and frees rsp on both
// paths. Callers must not use rsp afterwards.
int finish(Invocation& in, const char* what, oxadmin_boolean ok, oxadmin_response& rsp) {
    if (ok != OXADMIN_TRUE) {
        in.out.failure(what, rsp);
        const unsigned int n = oxadmin_response_getcount(rsp);
        for (unsigned int i = 0; i < n; ++i) {
            const unsigned int code = oxadmin_response_getcode(rsp, static_cast<int>(i));
            if (code < 0x15E40010 || code > 0x15E40015) continue;
            // user create and user modify name the user first.
            const std::string user = std::string(what).starts_with("user ") ? in.arg(0) : std::string();
            const std::string hint = passwordPolicyHint(in, code, user);
            if (!hint.empty()) in.out.note(hint);
        }
        oxadmin_free(rsp);
        return kFailed;
    }
    oxadmin_free(rsp);
    return kOk;
}

// Prints the completion notice only when finish succeeds.
int done(Invocation& in, const char* what, oxadmin_boolean ok, oxadmin_response& rsp) {
    if (finish(in, what, ok, rsp) != kOk) return kFailed;
    in.out.done();
    return kOk;
}

bool boolValue(Invocation& in, const std::string& value, unsigned int& out) {
    int b = 0;
    if (!EKBToken(value.c_str()).asBool(b)) {
        in.out.error("not a yes/no value: " + value + " (yes, no, true, false, on, off, 1, 0)");
        return false;
    }
    out = b ? 1u : 0u;
    return true;
}

// Fails at once without a terminal. If the second read fails or differs, both copies are wiped and
// nothing is returned.
bool askNewPassword(Invocation& in, const std::string& user, std::string& out) {
    std::string again;
    const std::string prompt = "New password for " + user + ": ";
    if (!oxrt::readPasswordFromTerminal(prompt.c_str(), out)) {
        in.out.error("no terminal to ask for the password on: give it in a batch file (-f) or at the prompt");
        return false;
    }
    const bool same = oxrt::readPasswordFromTerminal("Again: ", again) && again == out;
    oxrt::wipe(again);
    if (same) return true;
    oxrt::wipe(out);
    in.out.error("the two passwords differ: nothing was changed");
    return false;
}

// Copies count strings, with a null entry becoming empty, frees each string and then the array. A
// null array copies nothing.
std::vector<std::string> takeStrings(char** strings, unsigned int count) {
    std::vector<std::string> out;
    for (unsigned int i = 0; i < count && strings; ++i) {
        out.emplace_back(strings[i] ? strings[i] : "");
        oxadmin_free(strings[i]);
    }
    oxadmin_free(strings);
    return out;
}

// One parser per table row, in the order of the families. When several rows fit exactly, dispatch
// takes the first in this order. Hidden rows become undocumented parsers, which help and
// completion skip.
Shell::Shell(Session& session, Output& out, Mode mode) : session_(session), out_(out), mode_(mode) {
    for (auto family : {shellCommands(), contextCommands(), userCommands(), groupCommands(), policyCommands(),
                        aclCommands(), popCommands(), ruleCommands(), actionCommands(), objectCommands(),
                        accessCommands(), domainCommands(), ssoCommands(), serverCommands(), lockoutCommands(),
                        auditCommands(), configCommands(), configSettingCommands()})
        for (const CommandSpec& spec : family)
            entries_.push_back(Entry{&spec, StdCmdParser(spec.usage, spec.desc, nullptr,
                                                         spec.flags & kHidden ? CommandParser::undocumented
                                                                              : CommandParser::normal)});
}

Shell::~Shell() = default;

int Shell::runText(const std::string& line) {
    std::string textLine = line;
    // "!N" repeats line N of the history.
    if (mode_ == Mode::Interactive && textLine.starts_with("!")) {
        // Text that is not a number, as in "!abc", gives 0 and is refused. A masked line cannot be
        // repeated because its secret is gone.
        const std::size_t n = std::strtoul(textLine.c_str() + 1, nullptr, 10);
        if (n == 0 || n > history_.size() || history_[n - 1].find("***") != std::string::npos) {
            out_.error("no history line " + textLine.substr(1) + " to repeat");
            return out_.end(kUsage);
        }
        textLine = history_[n - 1];
        // The repeated line is echoed so that the user sees what runs.
        std::cout << textLine << '\n';
    }
    TokenList tokens;
    if (!StdTokenizer().tokenize(ZUTF8String_6_0(textLine), tokens)) {
        out_.error("cannot read the line: unbalanced quotes or parentheses");
        return out_.end(kUsage);
    }
    // An empty line returns kOk without passing through out_.end.
    if (tokens.isEmpty()) return kOk;
    return run(tokens);
}

int Shell::run(TokenList& line) { return out_.end(dispatch(line)); }

int Shell::dispatch(TokenList& line) {
    // COMMAND --help: the help of the commands the words before it name.
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Example: "user list foo --help". The words before "--help" without dashes are [user,
        // list, foo]; trailing words are dropped until some entry matches, here [user, list].
        if (text(line, i) != "--help") continue;
        std::vector<std::string> words;
        for (std::size_t j = 0; j < i; ++j)
            if (!text(line, j).starts_with("-")) words.push_back(text(line, j));
        while (words.size() > 1 && helpEntries(words).empty()) words.pop_back();
        // When no words match, the line is matched as usual, with "--help" still in it.
        if (words.empty() || helpEntries(words).empty()) break;  // reported as the line is
        return help(words);
    }

    // Matching uses the marked copy. Messages, scores and history use the original line, so they
    // show what was typed.
    TokenList marked = markNegatives(line);
    Entry* exact = nullptr;
    std::vector<Entry*> abbreviated, ambiguousOption, wrong;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        switch (entries_[i].parser.checkCommand(marked)) {
            case CommandParser::fitsExactly:
                // Only the first exact fit is kept; later exact fits are ignored.
                if (!exact) exact = &entries_[i];
                break;
            case CommandParser::fitsAbbreviated: abbreviated.push_back(&entries_[i]); break;
            case CommandParser::ambiguousOption: ambiguousOption.push_back(&entries_[i]); break;
            case CommandParser::doesNotFit: wrong.push_back(&entries_[i]); break;
            default: break;
        }
    }
    auto usagesOf = [](const std::vector<Entry*>& list) {
        std::vector<std::string> out;
        for (const Entry* e : list) out.push_back(e->parser.getUsage().str());
        return out;
    };
    // Messages name only the keywords typed, never the values: a value may be a password.
    auto keywordsOf = [&](const std::vector<Entry*>& list) {
        // Picks the longest run of matched keywords among the entries, so the message repeats only
        // typed keywords.
        std::vector<std::size_t> best;
        for (const Entry* e : list) {
            std::vector<std::size_t> matched;
            keywordScore(e->parser, line, &matched);
            if (matched.size() > best.size()) best = matched;
        }
        std::string words;
        for (std::size_t i : best) words += (words.empty() ? "" : " ") + text(line, i);
        return words;
    };
    Entry* chosen = exact;
    // A single abbreviated fit is accepted as it stands.
    if (!chosen && abbreviated.size() == 1) chosen = abbreviated.front();
    if (!chosen && abbreviated.size() > 1) {
        // Keywords written in full beat abbreviated ones ("list" is "list", not "list-dn").
        std::vector<Entry*> full;
        for (Entry* e : abbreviated)
            if (keywordsInFull(e->parser)) full.push_back(e);
        if (full.size() == 1) chosen = full.front();
    }
    if (!chosen) {
        // Failures are reported in order: ambiguous abbreviations, then ambiguous options, then
        // lines that fit no usage, and finally an unknown first word.
        if (abbreviated.size() > 1) {
            out_.error("ambiguous command: " + keywordsOf(abbreviated), usagesOf(abbreviated));
        } else if (!ambiguousOption.empty()) {
            out_.error("ambiguous option in: " + keywordsOf(ambiguousOption), usagesOf(ambiguousOption));
        } else if (!wrong.empty()) {
            int best = -1;
            // Only the best-scoring documented entries are considered, so the usages shown are the
            // nearest ones.
            for (const Entry* e : wrong) best = std::max(best, keywordScore(e->parser, line));
            std::vector<Entry*> closest;
            for (Entry* e : wrong)
                if (keywordScore(e->parser, line) == best && !(e->spec->flags & kHidden)) closest.push_back(e);
            // A slip in a keyword: name it and the keywords it is close to. A word that is close
            // to no keyword is not repeated (it may be a value, even a password).
            std::vector<std::string> keywords;
            // Each candidate is paired with its differing keyword, so usages are shown only for
            // the entries whose keyword is suggested.
            std::vector<std::pair<Entry*, std::string>> mismatches;
            std::size_t at = 0;
            for (Entry* e : closest) {
                std::string keyword;
                if (!keywordMismatch(e->parser, line, at, keyword)) continue;
                keywords.push_back(keyword);
                mismatches.emplace_back(e, keyword);
            }
            const std::vector<std::string> suggested = oxcli::closest(text(line, at), keywords);
            std::vector<Entry*> suggestedEntries;
            for (const auto& [e, keyword] : mismatches)
                if (std::find(suggested.begin(), suggested.end(), keyword) != suggested.end())
                    suggestedEntries.push_back(e);
            if (!suggested.empty()) {
                const std::string before = keywordsOf(closest);
                out_.error("unknown keyword " + text(line, at) + (before.empty() ? "" : " after " + before) +
                               " (did you mean " + joined(suggested, ", ") + "?)",
                           usagesOf(suggestedEntries));
            } else {
                out_.error("wrong usage: " + keywordsOf(closest), usagesOf(closest));
            }
        } else {
            std::vector<std::string> firsts;
            // The first keyword of every documented row available in this mode is a candidate for
            // "did you mean".
            for (const Entry& e : entries_)
                if (!e.parser.isUndocumented() && !((e.spec->flags & kInteractiveOnly) && mode_ != Mode::Interactive))
                    firsts.push_back(oxcli::text(e.parser.getPattern(), 0));
            const std::vector<std::string> suggested = oxcli::closest(text(line, 0), firsts);
            out_.error("unknown command: " + text(line, 0) +
                       (suggested.empty() ? " (type help for a list)" : " (did you mean " + joined(suggested, ", ") + "?)"));
        }
        // Every line that matches no row ends here with kUsage.
        return kUsage;
    }

    const CommandSpec& spec = *chosen->spec;
    // The options are filled below; the values are read from the chosen parser's found tokens.
    Invocation in{session_, out_, *this, chosen->parser, valuesOf(chosen->parser, chosen->parser.foundTokens()), {}};
    if (mode_ == Mode::Interactive) {
        const bool hasSecret = spec.secretArg >= 0 && static_cast<std::size_t>(spec.secretArg) < in.values.size();
        // The line is recorded before the interactive-only check and before the command runs, so
        // failed commands stay in the history too.
        history_.push_back(historyLine(line, hasSecret ? &in.arg(static_cast<std::size_t>(spec.secretArg)) : nullptr));
    }
    // A one-shot run only warns; the command still runs with the given password.
    if (mode_ == Mode::OneShot && spec.secretArg >= 0 && static_cast<std::size_t>(spec.secretArg) < in.values.size())
        out_.note("a password on the command line can be seen by other users in the process list (ps) and stays in "
                  "the shell's history: leave it out to be asked for it");
    if ((spec.flags & kInteractiveOnly) && mode_ != Mode::Interactive) {
        out_.error(std::string(text(chosen->parser.getPattern(), 0)) + " is a command of the interactive mode");
        return kUsage;
    }

    FoundOptionList& found = chosen->parser.foundOptions();
    for (std::size_t i = 0; i < found.size(); ++i) {
        const FoundOption* f = found.getFoundOption(i);
        const Option* o = f ? chosen->parser.getOption(f->getIndex()) : nullptr;
        // The option name loses its dash, and its value gets its dash back: "-port -5" gives
        // ("port", "-5"), which numberOption then rejects as below zero.
        if (o) in.options.emplace_back(o->getText().str().substr(1), unmark(f->getValue().str()));
    }
    if (dryRun_) {
        // Nothing reaches the server: the line fits, and its values have the right form.
        const int r = spec.check ? spec.check(in) : kOk;
        if (r == kOk) out_.done();
        return r;
    }
    // Only kNeedsLogin rows log in here. Other rows that need a context make it themselves, as
    // Target does.
    if ((spec.flags & kNeedsLogin) && !session_.ensure()) return kFailed;
    return spec.handler(in);
}

std::vector<const Shell::Entry*> Shell::helpEntries(const std::vector<std::string>& words) const {
    std::vector<const Entry*> out;
    for (const Entry& e : entries_) {
        if (e.parser.isUndocumented()) continue;
        if (mode_ != Mode::Interactive && (e.spec->flags & kInteractiveOnly)) continue;
        const TokenList& pattern = e.parser.getPattern();
        bool match = true;
        std::size_t k = 0;
        // Placeholders are skipped, and each word must abbreviate the next keyword. An empty word
        // list matches every documented row.
        for (const std::string& w : words) {
            while (k < pattern.size() && isPlaceholder(oxcli::text(pattern, k))) ++k;
            if (k >= pattern.size() || !EKBToken(w.c_str()).partialMatch(oxcli::text(pattern, k).c_str())) {
                match = false;
                break;
            }
            ++k;
        }
        if (match) out.push_back(&e);
    }
    return out;
}

std::vector<std::string> Shell::completions(const std::vector<std::string>& words) const {
    std::vector<std::string> out;
    auto add = [&](const std::string& w) {
        if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    };
    for (const Entry& e : entries_) {
        if (e.parser.isUndocumented() || (mode_ != Mode::Interactive && (e.spec->flags & kInteractiveOnly))) continue;
        const TokenList& pattern = e.parser.getPattern();
        std::size_t k = 0;
        bool fits = true;
        for (const std::string& w : words) {
            // Dash words are ignored. "(" accepts any word, like a placeholder.
            if (w.starts_with("-")) continue;
            if (k >= pattern.size()) {
                fits = false;
                break;
            }
            const std::string& p = oxcli::text(pattern, k);
            if (!isPlaceholder(p) && p != "(" && !EKBToken(w.c_str()).partialMatch(p.c_str())) {
                fits = false;
                break;
            }
            ++k;
        }
        if (!fits) continue;
        const bool keywordNext =
            k < pattern.size() && !isPlaceholder(oxcli::text(pattern, k)) && oxcli::text(pattern, k) != "(";
        if (keywordNext) add(oxcli::text(pattern, k));
        // Options once the command's keywords are all there.
        if (k > 0 && !keywordNext)
            for (std::size_t j = 0; j < e.parser.optionCount(); ++j) add(e.parser.getOption(j)->getText().str());
    }
    std::sort(out.begin(), out.end());
    return out;
}

int Shell::help(const std::vector<std::string>& words) {
    std::ostringstream text;
    bool any = false;
    for (const Entry* e : helpEntries(words)) {
        any = true;
        // With no words, only the usages are listed, indented. With words, each usage is followed
        // by its description indented four spaces.
        if (words.empty()) {
            text << "  " << e->parser.getUsage().str() << '\n';
        } else {
            text << e->parser.getUsage().str() << '\n';
            std::istringstream desc(e->parser.getDesc().str());
            for (std::string l; std::getline(desc, l);) text << "    " << l << '\n';
            text << '\n';
        }
    }
    // Words that match no documented row give kUsage.
    if (!any) {
        std::string topic;
        for (const std::string& w : words) topic += (topic.empty() ? "" : " ") + w;
        out_.error("no command matches: " + topic + " (type help for a list)");
        return kUsage;
    }
    if (words.empty()) text << "\nhelp COMMAND (or COMMAND --help) shows the description of a command; keywords may be abbreviated.\n";
    out_.info(words.empty() ? "Commands:\n" + text.str() : text.str());
    return kOk;
}

std::string Shell::programUsage() {
    return "usage: oxadmin [options] COMMAND...      run one command\n"
           "       oxadmin [options] -f FILE         run the commands of FILE, one a line\n"
           "       oxadmin [options]                 interactive: type commands at the prompt\n"
           "options:\n"
           "  -a, --user USER          log in as USER (the password is read without echo from the terminal)\n"
           "      --password-file FILE read the password from the first line of FILE\n"
           "      --password-stdin     read the password from the first line of standard input\n"
           "  -d, --domain DOMAIN      the domain to log in to (default: the configured local domain)\n"
           "  -c, --config RV.CONF     the client configuration (default: the installation's etc/rv.conf)\n"
           "      --port N             the management server's port (default: the configured one)\n"
           "      --json               results as one JSON object a command, for scripts\n"
           "      --continue           in a batch file, go on after a failed command\n"
           "  -h, --help               this text and the list of commands\n"
           "      --version            the tool's version\n";
}

}  // namespace oxcli

// The command interpreter: one StdCmdParser per row of the command tables, matching a line
// against all of them, help generated from their usages and descriptions, and the history.
#include "cli.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace oxcli {

struct Shell::Entry {
    const CommandSpec* spec;
    StdCmdParser parser;
};

namespace {

bool isPlaceholder(const std::string& t) {
    return t.size() >= 2 && ((t.front() == '<' && t.back() == '>') || (t.front() == '{' && t.back() == '}'));
}

const std::string& text(const TokenList& list, std::size_t i) {
    static const std::string empty;
    const EKBToken* t = list.getToken(i);
    return t ? t->getText().str() : empty;
}

// How many keywords of the usage the line matches before the first mismatch: used to show, for
// a line that fits no command, only the usages of the commands it was closest to.
// The line tokens that matched keywords are put in matched when it is given.
int keywordScore(const StdCmdParser& parser, const TokenList& line, std::vector<std::size_t>* matched = nullptr) {
    const TokenList& pattern = parser.getPattern();
    int score = 0;
    std::size_t i = 0;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        while (i < line.size() && text(line, i).starts_with("-")) ++i;
        if (i >= line.size()) break;
        const std::string& p = text(pattern, k);
        if (p == "(" || p == ")") break;
        if (!isPlaceholder(p)) {
            if (!line.getToken(i)->partialMatch(p.c_str())) break;
            ++score;
            if (matched) matched->push_back(i);
        }
        ++i;
    }
    return score;
}

// The values of the placeholders and lists, walking the usage and the found tokens together.
std::vector<std::vector<std::string>> valuesOf(const StdCmdParser& parser, const TokenList& found) {
    std::vector<std::vector<std::string>> values;
    const TokenList& pattern = parser.getPattern();
    std::size_t i = 0;
    for (std::size_t k = 0; k < pattern.size() && i < found.size(); ++k) {
        const std::string& p = text(pattern, k);
        if (p == "(") {
            std::vector<std::string> items;
            if (text(found, i) == "(") {
                for (++i; i < found.size() && text(found, i) != ")"; ++i) items.push_back(text(found, i));
            } else {
                items.push_back(text(found, i));
            }
            ++i;
            while (k < pattern.size() && text(pattern, k) != ")") ++k;
            values.push_back(std::move(items));
            continue;
        }
        if (isPlaceholder(p)) values.push_back({text(found, i)});
        ++i;
    }
    return values;
}

// The line as it goes into the history: every token that equals the secret value is masked.
std::string historyLine(const TokenList& line, const std::string* secret) {
    if (!secret) return line.getCommandLine().str();
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::string& t = text(line, i);
        const std::string shown = t == *secret ? "***" : t;
        out += (out.empty() ? "" : " ") + (shown.find(' ') != std::string::npos ? "\"" + shown + "\"" : shown);
    }
    return out;
}

}  // namespace

const std::string& Invocation::arg(std::size_t i) const {
    static const std::string empty;
    return i < values.size() && !values[i].empty() ? values[i].front() : empty;
}

bool Invocation::hasOption(const char* name) const {
    for (const auto& o : options)
        if (o.first == name) return true;
    return false;
}

const std::string* Invocation::option(const char* name) const {
    const std::string* found = nullptr;
    for (const auto& o : options)
        if (o.first == name) found = &o.second;
    return found;
}

std::vector<std::string> Invocation::optionValues(const char* name) const {
    std::vector<std::string> found;
    for (const auto& o : options)
        if (o.first == name) found.push_back(o.second);
    return found;
}

int finish(Invocation& in, const char* what, oxadmin_boolean ok, oxadmin_response& rsp) {
    if (ok != OXADMIN_TRUE) {
        in.out.failure(what, rsp);
        oxadmin_free(rsp);
        return kFailed;
    }
    oxadmin_free(rsp);
    return kOk;
}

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

std::vector<std::string> takeStrings(char** strings, unsigned int count) {
    std::vector<std::string> out;
    for (unsigned int i = 0; i < count && strings; ++i) {
        out.emplace_back(strings[i] ? strings[i] : "");
        oxadmin_free(strings[i]);
    }
    oxadmin_free(strings);
    return out;
}

Shell::Shell(Session& session, Output& out, Mode mode) : session_(session), out_(out), mode_(mode) {
    for (auto family : {shellCommands(), contextCommands(), userCommands(), groupCommands(), policyCommands(),
                        aclCommands(), popCommands(), ruleCommands(), actionCommands(), objectCommands(),
                        accessCommands(), domainCommands(), ssoCommands(), serverCommands()})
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
        const std::size_t n = std::strtoul(textLine.c_str() + 1, nullptr, 10);
        if (n == 0 || n > history_.size() || history_[n - 1].find("***") != std::string::npos) {
            out_.error("no history line " + textLine.substr(1) + " to repeat");
            return kUsage;
        }
        textLine = history_[n - 1];
        std::cout << textLine << '\n';
    }
    TokenList tokens;
    if (!StdTokenizer().tokenize(ZUTF8String_6_0(textLine), tokens)) {
        out_.error("cannot read the line: unbalanced quotes or parentheses");
        return kUsage;
    }
    if (tokens.isEmpty()) return kOk;
    return run(tokens);
}

int Shell::run(TokenList& line) {
    Entry* exact = nullptr;
    std::vector<Entry*> abbreviated, ambiguousOption, wrong;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        switch (entries_[i].parser.checkCommand(line)) {
            case CommandParser::fitsExactly:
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
    if (!chosen && abbreviated.size() == 1) chosen = abbreviated.front();
    if (!chosen) {
        if (abbreviated.size() > 1) {
            out_.error("ambiguous command: " + keywordsOf(abbreviated), usagesOf(abbreviated));
        } else if (!ambiguousOption.empty()) {
            out_.error("ambiguous option in: " + keywordsOf(ambiguousOption), usagesOf(ambiguousOption));
        } else if (!wrong.empty()) {
            int best = -1;
            for (const Entry* e : wrong) best = std::max(best, keywordScore(e->parser, line));
            std::vector<Entry*> closest;
            for (Entry* e : wrong)
                if (keywordScore(e->parser, line) == best && !(e->spec->flags & kHidden)) closest.push_back(e);
            out_.error("wrong usage: " + keywordsOf(closest), usagesOf(closest));
        } else {
            out_.error("unknown command: " + text(line, 0) + " (type help for a list)");
        }
        return kUsage;
    }

    const CommandSpec& spec = *chosen->spec;
    Invocation in{session_, out_, *this, chosen->parser, valuesOf(chosen->parser, chosen->parser.foundTokens()), {}};
    if (mode_ == Mode::Interactive) {
        const bool hasSecret = spec.secretArg >= 0 && static_cast<std::size_t>(spec.secretArg) < in.values.size();
        history_.push_back(historyLine(line, hasSecret ? &in.arg(static_cast<std::size_t>(spec.secretArg)) : nullptr));
    }
    if ((spec.flags & kInteractiveOnly) && mode_ != Mode::Interactive) {
        out_.error(std::string(text(chosen->parser.getPattern(), 0)) + " is a command of the interactive mode");
        return kUsage;
    }
    if ((spec.flags & kNeedsLogin) && !session_.ensure()) return kFailed;

    FoundOptionList& found = chosen->parser.foundOptions();
    for (std::size_t i = 0; i < found.size(); ++i) {
        const FoundOption* f = found.getFoundOption(i);
        const Option* o = f ? chosen->parser.getOption(f->getIndex()) : nullptr;
        if (o) in.options.emplace_back(o->getText().str().substr(1), f->getValue().str());
    }
    return spec.handler(in);
}

int Shell::help(const std::vector<std::string>& words) {
    std::ostringstream text;
    bool any = false;
    for (const Entry& e : entries_) {
        if (e.parser.isUndocumented()) continue;
        if (mode_ != Mode::Interactive && (e.spec->flags & kInteractiveOnly)) continue;
        const TokenList& pattern = e.parser.getPattern();
        bool match = true;
        std::size_t k = 0;
        for (const std::string& w : words) {
            while (k < pattern.size() && isPlaceholder(oxcli::text(pattern, k))) ++k;
            if (k >= pattern.size() || !EKBToken(w.c_str()).partialMatch(oxcli::text(pattern, k).c_str())) {
                match = false;
                break;
            }
            ++k;
        }
        if (!match) continue;
        any = true;
        if (words.empty()) {
            text << "  " << e.parser.getUsage().str() << '\n';
        } else {
            text << e.parser.getUsage().str() << '\n';
            std::istringstream desc(e.parser.getDesc().str());
            for (std::string l; std::getline(desc, l);) text << "    " << l << '\n';
            text << '\n';
        }
    }
    if (!any) {
        std::string topic;
        for (const std::string& w : words) topic += (topic.empty() ? "" : " ") + w;
        out_.error("no command matches: " + topic + " (type help for a list)");
        return kUsage;
    }
    if (words.empty()) text << "\nhelp COMMAND shows the description of a command; keywords may be abbreviated.\n";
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
           "  -h, --help               this text and the list of commands\n";
}

}  // namespace oxcli

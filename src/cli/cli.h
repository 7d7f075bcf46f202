// The oxadmin command-line tool: what its files share.
//
// Every command is one row of a table (usage, description, handler, flags); the rows of each
// family live in that family's file and are turned into StdCmdParser objects by the dispatcher,
// so parsing, help and the handlers never drift apart.
#pragma once

#include <oxadmin/cmdline.h>
#include <oxadmin/oxadmin.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace oxcli {

// Exit statuses of the tool and results of a handler.
enum Status : int {
    kOk = 0,
    kFailed = 1,  // the library or the server refused, or a local error
    kUsage = 2,   // unknown command, wrong usage, ambiguous abbreviation, bad value
};

// ---- Output (output.cpp) ----------------------------------------------------------------------

// One command's result: named fields shown as "name: value" lines, or as one JSON object.
class Record {
public:
    struct Field {
        enum Kind { Text, Number, Bool, Null, List } kind;
        std::string name;
        std::string text;                // Text; Number as digits
        bool flag = false;               // Bool
        std::vector<std::string> items;  // List
    };

    void text(const std::string& name, const std::string& value);
    void number(const std::string& name, unsigned long long value);
    void flag(const std::string& name, bool value);
    void null(const std::string& name);
    void list(const std::string& name, std::vector<std::string> items);
    // A record of one list is shown to a person as its items, one a line.
    void setBare(bool bare) { bare_ = bare; }

    const std::vector<Field>& fields() const { return fields_; }
    bool bare() const { return bare_; }

private:
    std::vector<Field> fields_;
    bool bare_ = false;
};

class Output {
public:
    explicit Output(bool json) : json_(json) {}
    bool json() const { return json_; }

    // A successful command's result (stdout).
    void print(const Record& record);
    // A success without a result: nothing for a person, {"ok":true} for a script.
    void done();
    // Plain text for a person (help, notices); in JSON mode wrapped as {"ok":true,"text":...}.
    void info(const std::string& text);
    // The failure of a library call: every status of the response with the catalogue's text.
    void failure(const std::string& what, oxadmin_response rsp);
    // A local error (no status code): a message, and usage lines when there are any.
    void error(const std::string& message, const std::vector<std::string>& usages = {});
    // Prefix put before error messages (the batch file and line).
    void setWhere(const std::string& where) { where_ = where; }

private:
    bool json_;
    bool printed_ = false;
    std::string where_;
};

std::string jsonQuote(const std::string& text);

// ---- Session (session.cpp) --------------------------------------------------------------------

enum class PasswordSource { Terminal, File, Stdin };

struct LoginOptions {
    std::string user;
    std::string domain;
    std::string config;  // empty: the library's default
    unsigned int port = 0;
    PasswordSource source = PasswordSource::Terminal;
    std::string passwordFile;
};

// Reads a line from the controlling terminal without echo; false when there is no terminal.
bool readPasswordFromTerminal(const char* prompt, std::string& out);
// Overwrites a secret before its memory is released.
void wipe(std::string& secret);

// Reads one line of the command input; the password of --password-stdin and of "login" when
// the commands come from standard input are read through it too.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual bool next(std::string& line) = 0;
};

class Session {
public:
    Session(LoginOptions options, Output& out, LineSource* stdinLines)
        : options_(std::move(options)), out_(out), stdinLines_(stdinLines) {}
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Logs in with the login options, user and domain overridden when given; the password comes
    // from the configured source. Reports failures itself.
    bool login(const std::string& user, const std::string& domain);
    // Logs in with the login options unless a context exists already.
    bool ensure();
    void logout(bool report);

    oxadmin_context ctx() const { return ctx_; }
    bool loggedIn() const { return ctx_ != nullptr; }
    const LoginOptions& options() const { return options_; }
    Output& out() { return out_; }

private:
    bool password(std::string& out);

    LoginOptions options_;
    Output& out_;
    LineSource* stdinLines_;
    oxadmin_context ctx_ = nullptr;
};

// ---- Commands (dispatch.cpp and the family files) ---------------------------------------------

class Shell;

// What a handler gets: the session, the output, and the values of the matched line.
struct Invocation {
    Session& session;
    Output& out;
    Shell& shell;
    const StdCmdParser& parser;
    // One entry per placeholder or list of the usage, in order; a list gives its items.
    std::vector<std::vector<std::string>> values;
    // Options found, by name without the dash ("group"), in line order.
    std::vector<std::pair<std::string, std::string>> options;

    const std::string& arg(std::size_t i) const;
    bool hasOption(const char* name) const;
    const std::string* option(const char* name) const;  // the last value given
    std::vector<std::string> optionValues(const char* name) const;
};

using Handler = int (*)(Invocation& in);

enum CommandFlags : unsigned {
    kNeedsLogin = 1,       // needs a logged-in context
    kInteractiveOnly = 2,  // meaningful only at the prompt
    kHidden = 4,           // a second form of a documented command: not listed by help
};

struct CommandSpec {
    const char* usage;
    const char* desc;
    Handler handler;
    unsigned flags;
    int secretArg = -1;  // index of a placeholder holding a password: masked in history
};

std::span<const CommandSpec> shellCommands();
std::span<const CommandSpec> contextCommands();
std::span<const CommandSpec> userCommands();
std::span<const CommandSpec> groupCommands();
std::span<const CommandSpec> policyCommands();
std::span<const CommandSpec> aclCommands();
std::span<const CommandSpec> popCommands();
std::span<const CommandSpec> ruleCommands();
std::span<const CommandSpec> actionCommands();
std::span<const CommandSpec> objectCommands();
std::span<const CommandSpec> accessCommands();
std::span<const CommandSpec> ssoCommands();
std::span<const CommandSpec> serverCommands();
std::span<const CommandSpec> domainCommands();

// Reports the result of a library call: prints the failure when ok is not set; releases rsp.
// rsp is taken by reference so that finish(in, what, call(..., &rsp), rsp) reads the response
// the call filled in, whatever order the arguments are evaluated in.
int finish(Invocation& in, const char* what, oxadmin_boolean ok, oxadmin_response& rsp);
// finish() for a call that returns nothing: on success the output's done() (nothing for a person,
// {"ok":true} for a script).
int done(Invocation& in, const char* what, oxadmin_boolean ok, oxadmin_response& rsp);
// A library text that may be NULL.
inline std::string orEmpty(const char* text) { return text ? text : ""; }
// Parses yes/no, true/false, on/off, 1/0; reports a wrong value.
bool boolValue(Invocation& in, const std::string& text, unsigned int& out);
// Copies and releases a library string array.
std::vector<std::string> takeStrings(char** strings, unsigned int count);

// "name: value" lines of a handle's extended attributes (ACLs, POPs, objects), one per value.
template <class H>
std::vector<std::string> attributeLines(H handle, oxadmin_boolean (*names)(H, unsigned int*, char***),
                                        oxadmin_boolean (*values)(H, const char*, unsigned int*, char***)) {
    std::vector<std::string> out;
    unsigned int count = 0;
    char** keys = nullptr;
    names(handle, &count, &keys);
    for (const std::string& key : takeStrings(keys, count)) {
        unsigned int n = 0;
        char** vals = nullptr;
        values(handle, key.c_str(), &n, &vals);
        for (const std::string& v : takeStrings(vals, n)) out.push_back(key + ": " + v);
    }
    return out;
}

// A command that lists names (no pattern): one library call, the names printed under field.
using NamesFn = oxadmin_boolean (*)(oxadmin_context, unsigned int*, char***, oxadmin_response*);
int namesCommand(Invocation& in, NamesFn fn, const char* what, const char* field);

// A command that lists the objects a policy (argument 0) is attached to.
using ObjectsFn = oxadmin_boolean (*)(oxadmin_context, const char*, unsigned int*, char***, oxadmin_response*);
int objectsOf(Invocation& in, ObjectsFn fn, const char* what);

// A list command (users, groups, by id or DN): its -pattern (default "*") and -max options, one
// library call, the names printed under field.
using ListFn = oxadmin_boolean (*)(oxadmin_context, const char*, unsigned int, unsigned int*, char***,
                                   oxadmin_response*);
int listCommand(Invocation& in, ListFn fn, const char* what, const char* field);

// The command interpreter: the table of parsers, matching, help and history.
class Shell {
public:
    enum class Mode { OneShot, Interactive, Batch };

    Shell(Session& session, Output& out, Mode mode);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Runs one tokenized line; a Status.
    int run(TokenList& line);
    // Tokenizes text and runs it; empty and comment lines succeed.
    int runText(const std::string& text);

    Mode mode() const { return mode_; }
    bool exitRequested() const { return exit_; }
    void requestExit() { exit_ = true; }
    const std::vector<std::string>& history() const { return history_; }

    // Help: every documented command, or those whose keywords begin with words.
    int help(const std::vector<std::string>& words);
    // The usage of the tool itself.
    static std::string programUsage();

private:
    struct Entry;
    std::vector<Entry> entries_;
    Session& session_;
    Output& out_;
    Mode mode_;
    bool exit_ = false;
    std::vector<std::string> history_;
};

}  // namespace oxcli

// The oxadmin command-line tool: what its files share.
//
// Every command is one row of a table (usage, description, handler, flags); the rows of each
// family live in that family's file and are turned into StdCmdParser objects by the dispatcher,
// so parsing, help and the handlers never drift apart.
#pragma once

#include <oxadmin/cmdline.h>
#include <oxadmin/oxadmin.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace oxcli {

// Exit statuses of the tool and results of a handler.
enum Status : int {
    kOk = 0,
    kFailed = 1,  // the library or the server refused, or a local error
    kUsage = 2,   // unknown command, wrong usage, ambiguous abbreviation, bad value
    kPartlyDone = 3,  // a batch in which some commands succeeded and others failed
};

// ---- Output (output.cpp) ----------------------------------------------------------------------

// One command's result: named fields shown as "name: value" lines, or as one JSON object.
class Record {
public:
    struct Field {
        enum Kind { Text, Number, Bool, Null, List, Rows } kind;
        std::string name;
        std::string text;                // Text; Number as digits; Null as shown to a person
        bool flag = false;               // Bool
        std::vector<std::string> items;  // List
        std::vector<Record> rows = {};   // Rows
    };

    void text(const std::string& name, const std::string& value);
    void number(const std::string& name, unsigned long long value);
    void flag(const std::string& name, bool value);
    // No value: "(none)" for a person unless shown says otherwise, null for a script.
    void null(const std::string& name, const std::string& shown = "(none)");
    void list(const std::string& name, std::vector<std::string> items);
    // Records of the same fields: an array of objects for a script, one line each for a person
    // (the values, two spaces apart).
    void rows(const std::string& name, std::vector<Record> rows);
    // A record of one list is shown to a person as its items, one a line.
    void setBare(bool bare) { bare_ = bare; }

    const std::vector<Field>& fields() const { return fields_; }
    bool bare() const { return bare_; }

private:
    std::vector<Field> fields_;
    bool bare_ = false;
};

// What a script reads (--json): one object a command, always of one of two shapes,
//   {"ok":true,"file":F,"line":N,"result":{...}|null}
//   {"ok":false,"file":F,"line":N,"error":{"exit_status":S,"message":M,"status":[...],"usage":[...],
//    "hint":H|null}}
// file and line are null outside a batch. Errors of a command are gathered and written once, when
// the command's exit status is known (end()); for a person they go to standard error at once.
class Output {
public:
    explicit Output(bool json) : json_(json) {}
    bool json() const { return json_; }

    // A successful command's result (stdout).
    void print(const Record& record);
    // A success without a result: nothing for a person, a null result for a script.
    void done();
    // Plain text for a person (help, notices); for a script the result {"text":...}.
    void info(const std::string& text);
    // What to do about the current command's error: for a person a line on standard error, for a
    // script the error's "hint".
    void note(const std::string& text);
    // The failure of a library call: every status of the response with the catalogue's text.
    void failure(const std::string& what, oxadmin_response rsp);
    // A local error (no status code): a message, and usage lines when there are any.
    void error(const std::string& message, const std::vector<std::string>& usages = {});
    // The batch file and line the next messages belong to; an empty file: none.
    void setWhere(const std::string& file, unsigned line);
    // Ends a command: a script gets its gathered errors as one object with the exit status.
    int end(int status);

private:
    struct Status {
        unsigned int code;
        std::string text;
    };
    std::string position() const;  // "FILE:LINE: " or ""
    std::string jsonWhere() const;  // the "file" and "line" members

    bool json_;
    bool printed_ = false;
    std::string file_;
    unsigned line_ = 0;
    // The gathered error of the current command (scripts).
    bool failed_ = false;
    std::string message_;
    std::string hint_;
    std::vector<Status> statuses_;
    std::vector<std::string> usages_;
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

// The user's own client configuration: $XDG_CONFIG_HOME/oxadmin/rv.conf, else
// ~/.config/oxadmin/rv.conf; empty when neither variable is set.
std::string userConfigPath();

// A login session the server issued (oxadmin login), kept in a private file like a ticket cache:
// later runs give it in place of the password until it expires or oxadmin logout drops it.
struct SavedSession {
    std::string user, domain, config;
    unsigned int port = 0;
    long long expires = 0;  // seconds since 1970
    std::string secret;
};
// $OXADMIN_SESSION, else $XDG_RUNTIME_DIR/oxadmin/session, else ~/.cache/oxadmin/session.
std::string sessionPath();
bool loadSession(SavedSession& out);
// Writes the file (mode 0600, its folder 0700, replaced whole); the reason when it cannot.
bool saveSession(const SavedSession& s, std::string& error);
// Removes the file; false when there was none.
bool dropSession();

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
    // from the configured source, or a saved login session stands for it (not with withPassword,
    // nor when a password file or standard input is named). Reports failures itself.
    bool login(const std::string& user, const std::string& domain, bool withPassword = false);
    // "host:port" of the server of the login options; empty when the configuration cannot be read.
    std::string server() const;
    // Logs in with the login options unless a context exists already.
    bool ensure();

    void logout(bool report);

    oxadmin_context ctx() const { return ctx_; }
    bool loggedIn() const { return ctx_ != nullptr; }
    const LoginOptions& options() const { return options_; }
    Output& out() { return out_; }

private:
    bool password(std::string& out);
    bool resume(const SavedSession& saved);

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
    // Checks the form of the values without the server (--dry-run); the handler checks them too.
    Handler check = nullptr;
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
std::span<const CommandSpec> lockoutCommands();
std::span<const CommandSpec> auditCommands();
// The lockout fields of user show (locked, locked until, failed logins) from the server; none when
// the server does not tell.
void addLockState(Invocation& in, Record& r, const std::string& userId);
std::span<const CommandSpec> domainCommands();
std::span<const CommandSpec> configCommands();
std::span<const CommandSpec> configSettingCommands();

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
// A new password for user, asked twice without echo on the terminal; false (reported) when there
// is no terminal or the two differ.
bool askNewPassword(Invocation& in, const std::string& user, std::string& out);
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

    // Runs one tokenized line; a Status. Ends the command on the output (end()).
    int run(TokenList& line);
    // Tokenizes text and runs it; empty and comment lines succeed.
    int runText(const std::string& text);

    Mode mode() const { return mode_; }
    // Dry run: lines are matched and their values checked, nothing is sent to the server.
    void setDryRun(bool dryRun) { dryRun_ = dryRun; }
    bool dryRun() const { return dryRun_; }
    bool exitRequested() const { return exit_; }
    void requestExit() { exit_ = true; }
    const std::vector<std::string>& history() const { return history_; }

    // Help: every documented command, or those whose keywords begin with words.
    int help(const std::vector<std::string>& words);
    // The usage of the tool itself.
    static std::string programUsage();
    // Every keyword and option name that may follow words (completion at the prompt).
    std::vector<std::string> completions(const std::vector<std::string>& words) const;

private:
    struct Entry;
    int dispatch(TokenList& line);
    std::vector<const Entry*> helpEntries(const std::vector<std::string>& words) const;
    std::vector<Entry> entries_;
    Session& session_;
    Output& out_;
    Mode mode_;
    bool exit_ = false;
    bool dryRun_ = false;
    std::vector<std::string> history_;
};

// ---- The prompt (line_editor.cpp) ------------------------------------------------------------

// $OXADMIN_HISTORY (empty: none), else $XDG_STATE_HOME/oxadmin/history, else
// ~/.local/state/oxadmin/history.
std::string historyPath();

// Lines typed at a terminal, edited in place; other input is read as it is.
class LineEditor : public LineSource {
public:
    LineEditor(Shell& shell, std::function<std::string()> prompt);
    ~LineEditor() override;
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    bool next(std::string& line) override;
    // Keeps a line of the session's history (passwords already masked) for Up and later runs;
    // a masked password is left out, so that the line recalled asks for it again.
    void remember(const std::string& line);

private:
    void refresh(const std::string& prompt, const std::string& buf, std::size_t cursor);
    void complete(const std::string& prompt, std::string& buf, std::size_t& cursor);

    Shell& shell_;
    std::function<std::string()> prompt_;
    std::string path_;
    std::vector<std::string> history_;
};

}  // namespace oxcli

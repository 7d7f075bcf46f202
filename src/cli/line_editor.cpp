// The prompt's line editor: a small one of our own, so that the tool needs no library for it.
// Moving and deleting (arrows, Home/End, Ctrl-A/E/B/F/K/U/W, Backspace, Delete), the history
// (Up/Down; kept across runs in a private file, passwords masked as the session's history masks
// them), Tab completion of keywords and option names from the command tables, Ctrl-C to drop the
// line and Ctrl-D on an empty line to leave. Lines longer than the terminal are not wrapped
// specially: the editor is meant for command lines.
#include "cli.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace oxcli {

namespace {

// The constructor keeps only the newest this-many lines when it loads the history file; lines
// appended later by remember() are trimmed at the next load.
constexpr std::size_t kHistoryKept = 500;

// Terminal settings saved by raw() just before it changes them. They are file-level so that the
// signal handler can restore them too.
termios gCooked{};
// True only between a successful raw() and the next cooked(), so a second restore, or a restore
// with no raw() before it, does nothing.
bool gRaw = false;

// Puts the terminal back as raw() found it. Each exit path of next(), the destructor and the
// signal handler call it, and the flag makes the extra calls harmless.
void cooked() {
    if (gRaw) ::tcsetattr(0, TCSAFLUSH, &gCooked);
    gRaw = false;
}

// Handles termination signals: it restores the terminal first, then resets the signal to its
// default action and raises it again, so the process ends as the signal would have ended it, but
// not with the terminal left raw.
extern "C" void restoreAndRaise(int sig) {
    cooked();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Returns false when stdin is not a terminal (tcgetattr fails); next() then falls back to a plain
// getline with no editing.
bool raw() {
    if (::tcgetattr(0, &gCooked) != 0) return false;
    termios t = gCooked;
    // With ICRNL off, Enter arrives as '\r'; with IXON off, Ctrl-S and Ctrl-Q reach the editor as
    // bytes.
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON | BRKINT | INPCK | ISTRIP);
    // ECHO and ICANON off deliver each key at once and leave the drawing to refresh(); ISIG off
    // turns Ctrl-C into byte 3 instead of SIGINT.
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    // Each read() blocks until at least one byte arrives, with no timeout.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(0, TCSAFLUSH, &t) != 0) return false;
    gRaw = true;
    return true;
}

// Writes straight to fd 1, past std::cout's buffer, and carries on after partial writes; it gives
// up silently on an error or a zero write.
void put(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(1, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Tests for bytes of the form 10xxxxxx. In 'é' (C3 A9), A9 is a continuation byte and C3 is not.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Columns taken by bytes (one a character; UTF-8 continuation bytes take none).
std::size_t columns(const std::string& s, std::size_t from, std::size_t to) {
    std::size_t n = 0;
    for (std::size_t i = from; i < to; ++i)
        if (!isContinuation(s[i])) ++n;
    return n;
}

// Lowercases ASCII letters only; UTF-8 bytes pass unchanged. Used for case-insensitive completion
// matching.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string historyPath() {
    if (const char* p = std::getenv("OXADMIN_HISTORY"); p) return p;  // empty: no history file
    // XDG_STATE_HOME is used only when it is set and non-empty; otherwise HOME is tried.
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) return std::string(x) + "/oxadmin/history";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/state/oxadmin/history";
    // An empty path keeps history in memory only: the constructor's ifstream cannot open it, and
    // remember() returns before writing.
    return {};
}

// Loads the history file, skipping empty lines, trims it, and installs the terminal-restoring
// handler for SIGTERM, SIGHUP and SIGQUIT. The handlers stay installed after the editor is gone;
// cooked() then finds gRaw false and does nothing.
LineEditor::LineEditor(Shell& shell, std::function<std::string()> prompt)
    : shell_(shell), prompt_(std::move(prompt)), path_(historyPath()) {
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) history_.push_back(line);
    // For example, a file of 620 lines loses its first 120, which leaves the newest 500.
    if (history_.size() > kHistoryKept) history_.erase(history_.begin(), history_.end() - kHistoryKept);
    struct sigaction restore {};
    restore.sa_handler = restoreAndRaise;
    sigemptyset(&restore.sa_mask);
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(sig, &restore, nullptr);
}

// Restores the terminal in case the editor is destroyed while raw.
LineEditor::~LineEditor() { cooked(); }

// Drops every "***" word, so a masked password never reaches the history. For example, "user
// create bob *** x" is kept as "user create bob x". The caller decides which lines to remember;
// next() records nothing itself.
void LineEditor::remember(const std::string& masked) {
    std::string line;
    for (std::size_t at = 0; at < masked.size();) {
        std::size_t end = masked.find(' ', at);
        if (end == std::string::npos) end = masked.size();
        const std::string word = masked.substr(at, end - at);
        if (word != "***") line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    // Skips empty lines and an exact repeat of the previous entry; repeats further back are kept.
    if (line.empty() || (!history_.empty() && history_.back() == line)) return;
    history_.push_back(line);
    if (path_.empty()) return;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    // A missing parent folder is created and then set to mode 0700. A folder that already exists
    // keeps its mode, and errors are swallowed through ec.
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        ::chmod(folder.c_str(), 0700);
    }
    // Each line is appended, so the file grows until the next load trims it in memory. O_NOFOLLOW
    // refuses a symlink as the last path component, and 0600 applies only when the file is
    // created.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    // If the file cannot be opened, the line stays in memory for this session only.
    if (fd < 0) return;
    const std::string text = line + "\n";
    if (::write(fd, text.data(), text.size()) < 0) { /* a history line that cannot be kept is no reason to stop */ }
    ::close(fd);
}

// Redraws the whole line on each key: it returns to column 0, writes the prompt and buffer, erases
// leftovers of a longer earlier line with ESC[K, then moves back over the characters after the
// cursor. For example, with buf "abcdef" and cursor 2, it sends ESC[4D.
void LineEditor::refresh(const std::string& prompt, const std::string& buf, std::size_t cursor) {
    std::string out = "\r" + prompt + buf + "\x1b[K";
    const std::size_t back = columns(buf, cursor, buf.size());
    // The move is sent only when something follows the cursor.
    if (back) out += "\x1b[" + std::to_string(back) + "D";
    put(out);
}

void LineEditor::complete(const std::string& prompt, std::string& buf, std::size_t& cursor) {
    // The words before the cursor; the last one, when the cursor ends it, is the one to complete.
    const std::size_t start = buf.find_last_of(' ', cursor ? cursor - 1 : 0);
    // For example, with buf "object mo" and cursor 9, the last space before the cursor is at 6, so
    // wordStart is 7 and partial is "mo". Text after the cursor stays where it is.
    const std::size_t wordStart = cursor == 0 ? 0 : start == std::string::npos ? 0 : start + 1;
    const std::string partial = buf.substr(wordStart, cursor - wordStart);
    std::vector<std::string> words;
    TokenList tokens;
    // Only the words before the one being completed are tokenized. If tokenizing fails, the shell
    // is asked with no words.
    if (StdTokenizer().tokenize(ZUTF8String_6_0(buf.substr(0, wordStart)), tokens))
        for (std::size_t i = 0; i < tokens.size(); ++i) words.push_back(tokens.getToken(i)->getText().str());
    std::vector<std::string> found;
    for (const std::string& c : shell_.completions(words))
        if (lower(c).starts_with(lower(partial))) found.push_back(c);
    // With no candidate, the bell rings and the line is left as it is.
    if (found.empty()) {
        put("\a");
        return;
    }
    // Longest common prefix, compared byte for byte and case-sensitively. For example, "modify"
    // and "move" give "mo".
    std::string common = found.front();
    for (const std::string& c : found) {
        std::size_t n = 0;
        while (n < common.size() && n < c.size() && common[n] == c[n]) ++n;
        common.resize(n);
    }
    // A single match also gets a space, so the next word can be typed at once.
    if (found.size() == 1) common += " ";
    // A longer prefix replaces the partial, which also fixes its case; for example, "OB" becomes
    // "object " if "object" is the only match.
    if (common.size() > partial.size()) {
        buf.replace(wordStart, cursor - wordStart, common);
        cursor = wordStart + common.size();
        refresh(prompt, buf, cursor);
        return;
    }
    // When the prefix adds nothing, the candidates are listed below and the prompt is drawn again.
    std::string list = "\r\n";
    for (const std::string& c : found) list += c + "  ";
    put(list + "\r\n");
    refresh(prompt, buf, cursor);
}

// Returns false at end of input (a failed read, or Ctrl-D on an empty line). Otherwise it returns
// true with the line, which is empty after Ctrl-C. The terminal is back in cooked mode on every
// return.
bool LineEditor::next(std::string& line) {
    line.clear();
    // The prompt is computed once per line and reused by every redraw.
    const std::string prompt = prompt_();
    if (!raw()) {
        put(prompt);
        return static_cast<bool>(std::getline(std::cin, line));
    }
    std::string buf;
    std::size_t cursor = 0;
    // When recalled equals history_.size(), the fresh line is shown. While the user browses
    // history, editing holds that fresh line so that Down can bring it back.
    std::size_t recalled = history_.size();  // history_.size(): the line being edited
    std::string editing;
    put(prompt);
    for (;;) {
        char c = 0;
        if (::read(0, &c, 1) != 1) {
            cooked();
            return false;
        }
        switch (c) {
            // Both bytes are accepted as Enter.
            case '\r':
            case '\n':
                put("\r\n");
                cooked();
                line = buf;
                return true;
            case 3:  // Ctrl-C: the line is dropped, the session goes on
                put("^C\r\n");
                cooked();
                // The line was cleared on entry, so the caller gets an empty line.
                return true;
            case 4:  // Ctrl-D: the end on an empty line, else delete
                if (buf.empty()) {
                    put("\r\n");
                    cooked();
                    return false;
                }
                // On a non-empty line, this deletes the whole character under the cursor,
                // including its continuation bytes.
                if (cursor < buf.size()) {
                    std::size_t end = cursor + 1;
                    while (end < buf.size() && isContinuation(buf[end])) ++end;
                    buf.erase(cursor, end - cursor);
                }
                break;
            // Steps back to the lead byte and erases the whole character. For example, with "aé"
            // (61 C3 A9) and cursor 3, from moves to 2, then to 1, and two bytes are erased.
            case 127:
            case 8:  // Backspace
                if (cursor > 0) {
                    std::size_t from = cursor - 1;
                    while (from > 0 && isContinuation(buf[from])) --from;
                    buf.erase(from, cursor - from);
                    cursor = from;
                }
                break;
            // Ctrl-A moves the cursor to the start; Ctrl-E moves it to the end.
            case 1: cursor = 0; break;
            case 5: cursor = buf.size(); break;
            // Ctrl-B: the pre-decrement moves at least one byte, then keeps going while it sits on
            // a continuation byte, so it stops on a lead byte.
            case 2:
                while (cursor > 0 && isContinuation(buf[--cursor])) {}
                break;
            // Ctrl-F moves forward past one whole character.
            case 6:
                if (cursor < buf.size())
                    while (++cursor < buf.size() && isContinuation(buf[cursor])) {}
                break;
            // Ctrl-K deletes to the end of the line; Ctrl-U deletes to the start.
            case 11: buf.erase(cursor); break;
            case 21:
                buf.erase(0, cursor);
                cursor = 0;
                break;
            case 23: {  // Ctrl-W: the word before the cursor
                // First skips the spaces before the cursor, then the word. For example, "object
                // list  " with the cursor at the end becomes "object ".
                std::size_t from = cursor;
                while (from > 0 && buf[from - 1] == ' ') --from;
                while (from > 0 && buf[from - 1] != ' ') --from;
                buf.erase(from, cursor - from);
                cursor = from;
                break;
            }
            // complete() draws any change itself, and on no match it only rings the bell, so the
            // common redraw is skipped.
            case '\t': complete(prompt, buf, cursor); continue;
            case 27: {  // ESC [ x, ESC [ n ~, ESC O x
                char seq[3] = {0, 0, 0};
                // A lone ESC blocks here until two more bytes arrive, because VMIN is 1.
                if (::read(0, &seq[0], 1) != 1 || ::read(0, &seq[1], 1) != 1) break;
                // In ESC [ digit forms, the third byte (the '~') is consumed: 3 means Delete, 1 or
                // 7 means Home, and 4 or 8 means End.
                if (seq[0] == '[' && seq[1] >= '0' && seq[1] <= '9') {
                    if (::read(0, &seq[2], 1) != 1) break;
                    if (seq[1] == '3' && cursor < buf.size()) {
                        std::size_t end = cursor + 1;
                        while (end < buf.size() && isContinuation(buf[end])) ++end;
                        buf.erase(cursor, end - cursor);
                    } else if (seq[1] == '1' || seq[1] == '7') {
                        cursor = 0;
                    } else if (seq[1] == '4' || seq[1] == '8') {
                        cursor = buf.size();
                    }
                    break;
                }
                // seq[0] is not checked here, so ESC [ x and ESC O x act the same.
                switch (seq[1]) {
                    case 'A':
                    case 'B': {
                        const bool up = seq[1] == 'A';
                        // Up stops at the oldest entry, and Down stops at the fresh line.
                        if (up ? recalled == 0 : recalled >= history_.size()) break;
                        if (recalled == history_.size()) editing = buf;
                        // For example, with 3 entries: Up takes recalled from 3 to 2 and shows
                        // history_[2]; Down goes back to 3 and shows editing.
                        recalled = up ? recalled - 1 : recalled + 1;
                        buf = recalled == history_.size() ? editing : history_[recalled];
                        cursor = buf.size();
                        break;
                    }
                    case 'C':
                        if (cursor < buf.size())
                            while (++cursor < buf.size() && isContinuation(buf[cursor])) {}
                        break;
                    case 'D':
                        while (cursor > 0 && isContinuation(buf[--cursor])) {}
                        break;
                    case 'H': cursor = 0; break;
                    case 'F': cursor = buf.size(); break;
                    default: break;
                }
                break;
            }
            default:
                // Bytes from 0x80 up are inserted one at a time, so a multi-byte character builds
                // up in order.
                if (static_cast<unsigned char>(c) < 0x20) break;  // other controls: ignored
                buf.insert(cursor++, 1, c);
                break;
        }
        refresh(prompt, buf, cursor);
    }
}

}  // namespace oxcli

/*
 * Parses a stanza file into one Line per physical line, keeping each line's exact text and break,
 * edits that list in place, and writes it back by joining text and break. parse classifies every
 * line and throws at the first faulty one. Queries walk the lines and track whether the most
 * recent header names the wanted stanza, so repeated sections of one stanza count together. Edits
 * find entry lines by index, rewrite only the lines they touch and insert new ones with the
 * document's own line break, so untouched lines serialize byte for byte as read.
 */
#include "runtime/zutil/stanza_document.h"

#include "runtime/zutil/properties_exceptions.h"

#include <algorithm>
#include <utility>

namespace oxrt::stanza {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(kBlanks);
    // An all-blank input gives the empty view.
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

std::string_view trimRight(std::string_view s) {
    std::size_t e = s.find_last_not_of(kBlanks);
    return e == std::string_view::npos ? std::string_view{} : s.substr(0, e + 1);
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Fills line from body (the line without its break), or says what is wrong with it.
const char* classify(Line& line, std::string_view body, bool inStanza) {
    line.text.assign(body);
    if (body.find('\0') != std::string_view::npos) return "NUL byte in line";
    std::string_view t = trim(body);
    if (t.empty()) {
        line.kind = Line::Kind::Blank;
    } else if (t.front() == '#' || t.front() == ';') {
        line.kind = Line::Kind::Comment;
    } else if (t.front() == '[') {
        // The header is tested on the trimmed line, so blanks before '[' or after ']' are allowed,
        // but any other character after ']' is an error, e.g. "[a] x".
        if (t.size() < 2 || t.back() != ']') return "unterminated stanza header";
        line.name.assign(trim(t.substr(1, t.size() - 2)));
        if (line.name.empty()) return "empty stanza name";
        line.kind = Line::Kind::Header;
    } else {
        // Headers and comments may come anywhere, but an entry before the first header has no
        // stanza to belong to.
        if (!inStanza) return "entry outside any stanza";
        // The split is at the first '=', so a value may contain '=' but a key never can. Positions
        // are taken in the untrimmed body because valuePos indexes text: "  Key =  val  " gives
        // name "Key", valuePos 9 and value "val".
        std::size_t eq = body.find('=');
        if (eq == std::string_view::npos) return "expected \"key = value\"";
        line.name.assign(trim(body.substr(0, eq)));
        if (line.name.empty()) return "entry without a key";
        std::size_t v = body.find_first_not_of(kBlanks, eq + 1);
        // With nothing after '=', valuePos is the end of the line and the value is empty.
        line.valuePos = v == std::string_view::npos ? body.size() : v;
        line.value.assign(trimRight(body.substr(line.valuePos)));
        line.kind = Line::Kind::Entry;
    }
    return nullptr;
}

// Gives an entry line a new value, keeping the key's spelling and the spacing around '='.
void rewriteValue(Line& line, std::string_view value) {
    // Everything before the value, spacing included, is reused; blanks that followed the old value
    // are dropped because the text is rebuilt as prefix plus value.
    std::string prefix = line.text.substr(0, line.valuePos);
    // After an empty old value there may be no blank or several, so the prefix is normalized to
    // exactly one: "k =" becomes "k = ".
    if (line.value.empty()) prefix = std::string(trimRight(prefix)) + " ";
    // An empty new value leaves no trailing blank, e.g. "Key =  old" becomes "Key =", and valuePos
    // is then the end of the text, as parse would set it.
    line.text = value.empty() ? std::string(trimRight(prefix)) : prefix + std::string(value);
    line.valuePos = value.empty() ? line.text.size() : prefix.size();
    line.value.assign(value);
}

// Built as "key =" and then given its value through rewriteValue, so new lines follow the same
// spacing: key "k" with value "v" gives "k = v" and valuePos 4. eol stays empty here; insertAfter
// supplies it.
Line newEntry(std::string_view key, std::string_view value) {
    Line line;
    line.kind = Line::Kind::Entry;
    line.name.assign(key);
    line.text = line.name + " =";
    line.valuePos = line.text.size();
    rewriteValue(line, value);
    return line;
}

}  // namespace

// Folds ASCII letters only, so "Key" matches "KEY" but bytes past ASCII must match exactly;
// different lengths fail at once.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::string lowerName(std::string_view name) {
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

// The same size limit readStanzaFile enforces while reading, checked here before any line is
// split.
Document Document::parse(std::string_view text, const std::string& source) {
    if (text.size() > kMaxDocumentBytes)
        throw ZPropertiesInvalidDataException_6_0(source + ": larger than the 16 MiB a stanza file may hold");
    Document doc;
    bool inStanza = false;
    std::size_t pos = 0;
    // Text ending in "\n" gives no extra empty last line, because pos then reaches the end; empty
    // text gives no lines and newline_ stays "\n".
    while (pos < text.size()) {
        Line line;
        std::size_t nl = text.find('\n', pos);
        std::string_view body = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        const bool broken = nl != std::string_view::npos;
        // Only a '\r' right before '\n' belongs to the break; a '\r' on a last line without '\n'
        // stays in the line's text.
        const bool crlf = broken && !body.empty() && body.back() == '\r';
        if (crlf) body.remove_suffix(1);
        line.eol.assign(crlf ? "\r\n" : broken ? "\n" : "");
        if (const char* fault = classify(line, body, inStanza))
            throw ZPropertiesInvalidDataException_6_0(source + ": " + fault, doc.lines_.size() + 1);
        // Once any header has been seen, every later entry belongs to a stanza.
        inStanza = inStanza || line.kind == Line::Kind::Header;
        doc.lines_.push_back(std::move(line));
    }
    // newline_ becomes the first break the file actually uses, e.g. "\r\n" in a CRLF file, so
    // inserted lines match it; a file with no break keeps "\n".
    auto broken = std::find_if(doc.lines_.begin(), doc.lines_.end(), [](const Line& l) { return !l.eol.empty(); });
    if (broken != doc.lines_.end()) doc.newline_ = broken->eol;
    return doc;
}

std::string Document::serialize() const {
    std::string out;
    for (const Line& l : lines_) out.append(l.text).append(l.eol);
    return out;
}

// Calls f(index) for every line inside the sections of stanza, headers excluded.
template <class F>
void Document::forEachLineOf(std::string_view stanza, F&& f) const {
    // Each header switches inside on or off, so the lines of every section of the stanza reach f,
    // comments and blanks included; callers filter by kind.
    bool inside = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::Kind::Header)
            inside = sameName(lines_[i].name, stanza);
        else if (inside)
            f(i);
    }
}

// Indices come out ascending, which set, removeKey and eraseLines rely on.
std::vector<std::size_t> Document::entryLines(std::string_view stanza, std::string_view key) const {
    std::vector<std::size_t> found;
    forEachLineOf(stanza, [&](std::size_t i) {
        if (lines_[i].kind == Line::Kind::Entry && sameName(lines_[i].name, key)) found.push_back(i);
    });
    return found;
}

std::vector<std::string> Document::values(std::string_view stanza, std::string_view key) const {
    std::vector<std::string> out;
    for (std::size_t i : entryLines(stanza, key)) out.push_back(lines_[i].value);
    return out;
}

bool Document::hasStanza(std::string_view stanza) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.kind == Line::Kind::Header && sameName(l.name, stanza); });
}

std::size_t Document::entryCount(std::string_view stanza) const {
    std::size_t n = 0;
    forEachLineOf(stanza, [&](std::size_t i) { n += lines_[i].kind == Line::Kind::Entry; });
    return n;
}

namespace {
// Keeps the first spelling of a name and drops later ones differing only in ASCII case; the linear
// search makes a listing quadratic in the number of names.
void addOnce(std::vector<std::string>& names, const std::string& name) {
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return sameName(n, name); }))
        names.push_back(name);
}
}  // namespace

std::vector<std::string> Document::stanzaNames() const {
    std::vector<std::string> names;
    for (const Line& l : lines_)
        if (l.kind == Line::Kind::Header) addOnce(names, l.name);
    return names;
}

std::vector<std::string> Document::keys(std::string_view stanza) const {
    std::vector<std::string> names;
    forEachLineOf(stanza, [&](std::size_t i) {
        if (lines_[i].kind == Line::Kind::Entry) addOnce(names, lines_[i].name);
    });
    return names;
}

// index must name an existing line. If that line has no break, as a file's last line may not, it
// gets newline_, or the inserted line would be joined to it on serialize. The inserted line always
// gets newline_, so the file then ends with a break.
void Document::insertAfter(std::size_t index, Line line) {
    line.eol = newline_;
    if (lines_[index].eol.empty()) lines_[index].eol = newline_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(line));
}

std::size_t Document::lineForNewEntry(std::string_view stanza) {
    // last ends at the last header or entry of the stanza's last section, so comments and blanks
    // trailing that section stay after the new entry.
    std::size_t last = lines_.size();
    bool inside = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Line::Kind::Header) inside = sameName(l.name, stanza);
        if (inside && (l.kind == Line::Kind::Header || l.kind == Line::Kind::Entry)) last = i;
    }
    if (last != lines_.size()) return last;

    Line header;
    header.kind = Line::Kind::Header;
    header.name.assign(stanza);
    header.text = "[" + header.name + "]";
    // insertAfter needs an existing line, so an empty document takes the header directly.
    if (lines_.empty()) {
        header.eol = newline_;
        lines_.push_back(std::move(header));
        return 0;
    }
    // A blank line separates the appended stanza from earlier content unless the file already ends
    // with one.
    if (lines_.back().kind != Line::Kind::Blank) insertAfter(lines_.size() - 1, Line{});
    insertAfter(lines_.size() - 1, std::move(header));
    return lines_.size() - 1;
}

// Rewrites the first value in place and erases the others, so the key keeps its place in the file.
// changed is true when the value differed or surplus values went: lines "a = 1" and "a = 2" set to
// "1" give true and leave one line.
bool Document::set(std::string_view stanza, std::string_view key, std::string_view value) {
    std::vector<std::size_t> at = entryLines(stanza, key);
    if (at.empty()) {
        add(stanza, key, value);
        return true;
    }
    Line& first = lines_[at.front()];
    bool changed = first.value != value || at.size() > 1;
    if (first.value != value) rewriteValue(first, value);
    // at stays ascending after losing its first element, as eraseLines requires.
    at.erase(at.begin());
    eraseLines(at);
    return changed;
}

void Document::add(std::string_view stanza, std::string_view key, std::string_view value) {
    std::vector<std::size_t> at = entryLines(stanza, key);
    // A further value goes right after the key's last value, keeping the lines of a multi-valued
    // key together.
    insertAfter(at.empty() ? lineForNewEntry(stanza) : at.back(), newEntry(key, value));
}

bool Document::replace(std::string_view stanza, std::string_view key, std::size_t index, std::string_view value) {
    std::vector<std::size_t> at = entryLines(stanza, key);
    // index counts the key's values in file order; an out-of-range index or an identical value
    // changes nothing.
    if (index >= at.size() || lines_[at[index]].value == value) return false;
    rewriteValue(lines_[at[index]], value);
    return true;
}

bool Document::removeValue(std::string_view stanza, std::string_view key, std::size_t index) {
    std::vector<std::size_t> at = entryLines(stanza, key);
    if (index >= at.size()) return false;
    eraseLines({at[index]});
    return true;
}

bool Document::removeKey(std::string_view stanza, std::string_view key) {
    std::vector<std::size_t> at = entryLines(stanza, key);
    eraseLines(at);
    return !at.empty();
}

// Collects every line from each matching header up to the next header, so all sections of the
// stanza go with their comments and blanks; false when no header matched.
bool Document::removeStanza(std::string_view stanza) {
    std::vector<std::size_t> at;
    bool inside = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::Kind::Header) inside = sameName(lines_[i].name, stanza);
        if (inside) at.push_back(i);
    }
    eraseLines(at);
    return !at.empty();
}

// Erasing from the highest index down keeps the remaining indices valid; the input must be
// ascending and without duplicates.
void Document::eraseLines(const std::vector<std::size_t>& ascending) {
    for (auto it = ascending.rbegin(); it != ascending.rend(); ++it)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
}

}  // namespace oxrt::stanza

// The text of a stanza file as a list of lines, so that storing writes back every line that was
// not edited exactly as it was read.
//
// Syntax, line by line (a line ends at "\n"; a "\r" before it is kept as part of the line break):
//   blank        only spaces and tabs
//   comment      first non-blank character '#' or ';' (whole lines only: a '#' after a value is
//                part of the value)
//   header       "[name]", nothing else on the line but spaces and tabs
//   entry        "key = value" inside a stanza; key and value are trimmed of spaces and tabs
// Stanza names and keys compare case-insensitively (ASCII letters only); values keep their case.
// A stanza whose header appears twice is one stanza; its entries are those of both sections.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace oxrt::stanza {

// Largest text parse() accepts.
constexpr std::size_t kMaxDocumentBytes = 16u << 20;

// True when a and b are the same stanza name or key.
bool sameName(std::string_view a, std::string_view b);
std::string lowerName(std::string_view name);

struct Line {
    enum class Kind { Blank, Comment, Header, Entry };
    Kind kind = Kind::Blank;
    std::string text;          // as written, without the line break
    std::string eol;           // "\n", "\r\n", or "" on a last line that has none
    std::string name;          // Header: stanza name; Entry: key (both trimmed)
    std::size_t valuePos = 0;  // Entry: where the value starts in text
    std::string value;         // Entry: the value as stored (a protected value stays encrypted)
};

class Document {
public:
    // Throws ZPropertiesInvalidDataException_6_0 naming source and the 1-based line at fault.
    static Document parse(std::string_view text, const std::string& source);
    std::string serialize() const;

    // Stored values of a key in file order; empty when key or stanza is absent.
    std::vector<std::string> values(std::string_view stanza, std::string_view key) const;
    bool hasStanza(std::string_view stanza) const;
    // Entries of the stanza: each value of a multi-valued key counts once.
    std::size_t entryCount(std::string_view stanza) const;
    // Names as first spelled, in file order, each once.
    std::vector<std::string> stanzaNames() const;
    std::vector<std::string> keys(std::string_view stanza) const;

    // Edits. Names and values must already be valid for the syntax above. Each returns true when
    // the text changed.
    bool set(std::string_view stanza, std::string_view key, std::string_view value);  // one value
    void add(std::string_view stanza, std::string_view key, std::string_view value);  // after the last
    bool replace(std::string_view stanza, std::string_view key, std::size_t index, std::string_view value);
    bool removeValue(std::string_view stanza, std::string_view key, std::size_t index);
    bool removeKey(std::string_view stanza, std::string_view key);
    bool removeStanza(std::string_view stanza);

private:
    template <class F>
    void forEachLineOf(std::string_view stanza, F&& f) const;
    std::vector<std::size_t> entryLines(std::string_view stanza, std::string_view key) const;
    // Where a new entry of the stanza goes: after its last entry, or after its header; appends
    // the stanza when it is absent.
    std::size_t lineForNewEntry(std::string_view stanza);
    void insertAfter(std::size_t index, Line line);
    void eraseLines(const std::vector<std::size_t>& ascending);

    std::vector<Line> lines_;
    std::string newline_ = "\n";  // line break for new lines: the file's own first one
};

}  // namespace oxrt::stanza

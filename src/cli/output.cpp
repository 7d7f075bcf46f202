// Results for a person ("name: value" lines) or for a script (one JSON object per command).
#include "cli.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace oxcli {

// Each adder appends one field, and the output keeps the order of the calls.
void Record::text(const std::string& name, const std::string& value) {
    fields_.push_back({Field::Text, name, value, false, {}});
}
void Record::number(const std::string& name, unsigned long long value) {
    // Kept as decimal text and written unquoted in JSON.
    fields_.push_back({Field::Number, name, std::to_string(value), false, {}});
}
void Record::flag(const std::string& name, bool value) { fields_.push_back({Field::Bool, name, {}, value, {}}); }
// JSON shows null, while a person sees shown, such as "-" or "until unlocked".
void Record::null(const std::string& name, const std::string& shown) {
    fields_.push_back({Field::Null, name, shown, false, {}});
}
void Record::list(const std::string& name, std::vector<std::string> items) {
    fields_.push_back({Field::List, name, {}, false, std::move(items)});
}
void Record::rows(const std::string& name, std::vector<Record> rows) {
    fields_.push_back({Field::Rows, name, {}, false, {}, std::move(rows)});
}

std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

namespace {

std::string jsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + jsonQuote(items[i]);
    return out + "]";
}

// Eight uppercase hex digits; 255 becomes "0x000000FF". The 16-byte buffer holds its 10 characters
// plus the NUL.
std::string statusText(unsigned int code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", code);
    return buf;
}

// Keys for scripts are snake_case: "account valid" and "max-login-failures" become
// account_valid and max_login_failures.
std::string jsonKey(const std::string& name) {
    std::string key = name;
    // Only spaces and hyphens change; letters keep their case.
    for (char& c : key)
        if (c == ' ' || c == '-') c = '_';
    return jsonQuote(key);
}

std::string jsonObject(const Record& record) {
    std::string out = "{";
    for (const Record::Field& f : record.fields()) {
        // A comma is written once anything follows the opening brace.
        out += (out.size() > 1 ? "," : "") + jsonKey(f.name) + ":";
        switch (f.kind) {
            case Record::Field::Text: out += jsonQuote(f.text); break;
            case Record::Field::Number: out += f.text; break;
            case Record::Field::Bool: out += f.flag ? "true" : "false"; break;
            // The shown text is for people only; JSON always gets null.
            case Record::Field::Null: out += "null"; break;
            case Record::Field::List: out += jsonList(f.items); break;
            case Record::Field::Rows: {
                out += "[";
                // Nested rows become nested objects through the same function.
                for (std::size_t i = 0; i < f.rows.size(); ++i) out += (i ? "," : "") + jsonObject(f.rows[i]);
                out += "]";
                break;
            }
        }
    }
    return out + "}";
}

// A row for a person: its values, two spaces apart ("-" for an empty one, so that columns hold).
std::string rowLine(const Record& row) {
    std::string out;
    for (const Record::Field& f : row.fields()) {
        if (!out.empty()) out += "  ";
        switch (f.kind) {
            // Lists are joined with commas, nested rows show only their count, and the other kinds
            // print their text.
            case Record::Field::Bool: out += f.flag ? "yes" : "no"; break;
            case Record::Field::List: {
                std::string items;
                for (const std::string& item : f.items) items += (items.empty() ? "" : ",") + item;
                out += items;
                break;
            }
            case Record::Field::Rows: out += "(" + std::to_string(f.rows.size()) + " rows)"; break;
            default: out += f.text.empty() ? "-" : f.text;
        }
    }
    return out;
}

}  // namespace

std::string Output::position() const {
    // Gives the "file:line: " prefix while a file is being read, and nothing otherwise.
    return file_.empty() ? std::string() : file_ + ":" + std::to_string(line_) + ": ";
}

std::string Output::jsonWhere() const {
    if (file_.empty()) return "\"file\":null,\"line\":null";
    return "\"file\":" + jsonQuote(file_) + ",\"line\":" + std::to_string(line_);
}

void Output::setWhere(const std::string& file, unsigned line) {
    file_ = file;
    line_ = line;
}

void Output::print(const Record& record) {
    if (json_) {
        // One JSON line per record, with ok true and the position.
        std::cout << "{\"ok\":true," << jsonWhere() << ",\"result\":" << jsonObject(record) << "}\n" << std::flush;
        return;
    }
    // Results of consecutive commands (a batch, a session) are kept apart by a blank line.
    if (printed_) std::cout << '\n';
    printed_ = true;
    // Bare records print only list items and row lines, with no labels.
    if (record.bare()) {
        for (const Record::Field& f : record.fields()) {
            for (const std::string& item : f.items) std::cout << item << '\n';
            for (const Record& row : f.rows) std::cout << rowLine(row) << '\n';
        }
        std::cout << std::flush;
        return;
    }
    std::size_t width = 0;
    // Labels are padded to the longest name. For example, with "type" and "description", "type:"
    // gets 8 spaces and "description:" gets 1, so the values line up.
    for (const Record::Field& f : record.fields()) width = std::max(width, f.name.size());
    for (const Record::Field& f : record.fields()) {
        std::string label = f.name + ":" + std::string(width - f.name.size() + 1, ' ');
        switch (f.kind) {
            case Record::Field::Text:
            case Record::Field::Null:
            case Record::Field::Number: std::cout << label << f.text << '\n'; break;
            case Record::Field::Bool: std::cout << label << (f.flag ? "yes" : "no") << '\n'; break;
            case Record::Field::List:
                if (f.items.empty()) std::cout << label << "(none)\n";
                for (std::size_t i = 0; i < f.items.size(); ++i)
                    std::cout << (i ? std::string(label.size(), ' ') : label) << f.items[i] << '\n';
                break;
            case Record::Field::Rows:
                if (f.rows.empty()) std::cout << label << "(none)\n";
                for (std::size_t i = 0; i < f.rows.size(); ++i)
                    std::cout << (i ? std::string(label.size(), ' ') : label) << rowLine(f.rows[i]) << '\n';
                break;
        }
    }
    std::cout << std::flush;
}

void Output::done() {
    // JSON-only acknowledgement; a person sees nothing.
    if (json_) std::cout << "{\"ok\":true," << jsonWhere() << ",\"result\":null}\n" << std::flush;
}

void Output::info(const std::string& text) {
    if (json_)
        std::cout << "{\"ok\":true," << jsonWhere() << ",\"result\":{\"text\":" << jsonQuote(text) << "}}\n"
                  << std::flush;
    else
        std::cout << text << std::flush;
}

void Output::note(const std::string& text) {
    if (json_)
        hint_ = text;
    else
        std::cerr << "oxadmin: " << position() << text << '\n';
}

void Output::failure(const std::string& what, oxadmin_response rsp) {
    std::vector<Status> statuses;
    const unsigned int n = oxadmin_response_getcount(rsp);
    for (unsigned int i = 0; i < n; ++i) {
        char* text = oxadmin_response_getmessage(rsp, static_cast<int>(i));
        statuses.push_back({oxadmin_response_getcode(rsp, static_cast<int>(i)), text ? text : ""});
        // The message is copied before it is freed.
        oxadmin_free(text);
    }
    if (json_) {
        // Only the first failure sets the message, but every status is kept until end().
        if (!failed_) message_ = what + " failed" + (statuses.empty() ? "" : ": " + statuses.front().text);
        failed_ = true;
        statuses_.insert(statuses_.end(), statuses.begin(), statuses.end());
        return;
    }
    if (statuses.empty()) {
        std::cerr << "oxadmin: " << position() << what << " failed (no status given)\n";
        return;
    }
    // One stderr line per status, each with its hex code.
    for (const Status& m : statuses)
        std::cerr << "oxadmin: " << position() << what << " failed: " << statusText(m.code) << " " << m.text << '\n';
}

void Output::error(const std::string& message, const std::vector<std::string>& usages) {
    if (json_) {
        // As in failure(), the first message wins and the usages accumulate.
        if (!failed_) message_ = message;
        failed_ = true;
        usages_.insert(usages_.end(), usages.begin(), usages.end());
        return;
    }
    std::cerr << "oxadmin: " << position() << message << '\n';
    for (const std::string& u : usages) std::cerr << "  usage: " << u << '\n';
}

// Without JSON, the status passes through unchanged. With JSON, a failing status writes one error
// object gathering the message, statuses, usages and hint; success writes nothing here.
int Output::end(int status) {
    if (!json_) return status;
    if (status != kOk) {
        // A failure with nothing recorded gets the message "failed".
        if (!failed_) message_ = "failed";
        std::string line = "{\"ok\":false," + jsonWhere() + ",\"error\":{\"exit_status\":" + std::to_string(status) +
                           ",\"message\":" + jsonQuote(message_) + ",\"status\":[";
        for (std::size_t i = 0; i < statuses_.size(); ++i)
            line += std::string(i ? "," : "") + "{\"code\":" + jsonQuote(statusText(statuses_[i].code)) +
                    ",\"message\":" + jsonQuote(statuses_[i].text) + "}";
        std::cout << line << "],\"usage\":" << jsonList(usages_)
                  << ",\"hint\":" << (hint_.empty() ? "null" : jsonQuote(hint_)) << "}}\n" << std::flush;
    }
    // The state is cleared on both paths, so each command of a batch starts fresh.
    failed_ = false;
    message_.clear();
    hint_.clear();
    statuses_.clear();
    usages_.clear();
    return status;
}

}  // namespace oxcli

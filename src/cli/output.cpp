// Results for a person ("name: value" lines) or for a script (one JSON object per command).
#include "cli.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace oxcli {

void Record::text(const std::string& name, const std::string& value) {
    fields_.push_back({Field::Text, name, value, false, {}});
}
void Record::number(const std::string& name, unsigned long long value) {
    fields_.push_back({Field::Number, name, std::to_string(value), false, {}});
}
void Record::flag(const std::string& name, bool value) { fields_.push_back({Field::Bool, name, {}, value, {}}); }
void Record::null(const std::string& name) { fields_.push_back({Field::Null, name, {}, false, {}}); }
void Record::list(const std::string& name, std::vector<std::string> items) {
    fields_.push_back({Field::List, name, {}, false, std::move(items)});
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

std::string statusText(unsigned int code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", code);
    return buf;
}

}  // namespace

void Output::print(const Record& record) {
    if (json_) {
        std::string line = "{\"ok\":true";
        for (const Record::Field& f : record.fields()) {
            std::string key = f.name;
            for (char& c : key)
                if (c == ' ') c = '_';
            line += "," + jsonQuote(key) + ":";
            switch (f.kind) {
                case Record::Field::Text: line += jsonQuote(f.text); break;
                case Record::Field::Number: line += f.text; break;
                case Record::Field::Bool: line += f.flag ? "true" : "false"; break;
                case Record::Field::Null: line += "null"; break;
                case Record::Field::List: line += jsonList(f.items); break;
            }
        }
        std::cout << line << "}\n" << std::flush;
        return;
    }
    // Results of consecutive commands (a batch, a session) are kept apart by a blank line.
    if (printed_) std::cout << '\n';
    printed_ = true;
    if (record.bare()) {
        for (const Record::Field& f : record.fields())
            for (const std::string& item : f.items) std::cout << item << '\n';
        std::cout << std::flush;
        return;
    }
    std::size_t width = 0;
    for (const Record::Field& f : record.fields()) width = std::max(width, f.name.size());
    for (const Record::Field& f : record.fields()) {
        std::string label = f.name + ":" + std::string(width - f.name.size() + 1, ' ');
        switch (f.kind) {
            case Record::Field::Text:
            case Record::Field::Number: std::cout << label << f.text << '\n'; break;
            case Record::Field::Bool: std::cout << label << (f.flag ? "yes" : "no") << '\n'; break;
            case Record::Field::Null: std::cout << label << "(none)\n"; break;
            case Record::Field::List:
                if (f.items.empty()) std::cout << label << "(none)\n";
                for (std::size_t i = 0; i < f.items.size(); ++i)
                    std::cout << (i ? std::string(label.size(), ' ') : label) << f.items[i] << '\n';
                break;
        }
    }
    std::cout << std::flush;
}

void Output::done() {
    if (json_) std::cout << "{\"ok\":true}\n" << std::flush;
}

void Output::info(const std::string& text) {
    if (json_)
        std::cout << "{\"ok\":true,\"text\":" << jsonQuote(text) << "}\n" << std::flush;
    else
        std::cout << text << std::flush;
}

void Output::failure(const std::string& what, oxadmin_response rsp) {
    struct Message {
        unsigned int code;
        std::string text;
    };
    std::vector<Message> messages;
    const unsigned int n = oxadmin_response_getcount(rsp);
    for (unsigned int i = 0; i < n; ++i) {
        char* text = oxadmin_response_getmessage(rsp, static_cast<int>(i));
        messages.push_back({oxadmin_response_getcode(rsp, static_cast<int>(i)), text ? text : ""});
        oxadmin_free(text);
    }
    if (json_) {
        std::string line = "{\"ok\":false,\"error\":" + jsonQuote(what + " failed") + ",\"status\":[";
        for (std::size_t i = 0; i < messages.size(); ++i)
            line += std::string(i ? "," : "") + "{\"code\":" + jsonQuote(statusText(messages[i].code)) +
                    ",\"message\":" + jsonQuote(messages[i].text) + "}";
        std::cout << line << "]}\n" << std::flush;
        return;
    }
    if (messages.empty()) {
        std::cerr << "oxadmin: " << where_ << what << " failed (no status given)\n";
        return;
    }
    for (const Message& m : messages)
        std::cerr << "oxadmin: " << where_ << what << " failed: " << statusText(m.code) << " " << m.text << '\n';
}

void Output::error(const std::string& message, const std::vector<std::string>& usages) {
    if (json_) {
        std::cout << "{\"ok\":false,\"error\":" << jsonQuote(message);
        if (!usages.empty()) std::cout << ",\"usage\":" << jsonList(usages);
        std::cout << "}\n" << std::flush;
        return;
    }
    std::cerr << "oxadmin: " << where_ << message << '\n';
    for (const std::string& u : usages) std::cerr << "  usage: " << u << '\n';
}

}  // namespace oxcli

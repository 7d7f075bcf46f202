/*
 * Builds a test context whose protocol answers each command from a scripted reply, and formats
 * records as text for assertions. The constructor installs a callback on the protocol that first
 * copies the command into sent. It then returns either a message carrying the stored failure
 * status or an ok reply holding the stored payload. replyOk and replyFailure set that script, and
 * it keeps answering every later command until one of them is called again.
 */
#include "support/stub_server.h"

#include <string>

std::string dumpRecord(const RVObject& record) {
    std::string out;
    for (const std::string& name : record.names()) {
        const char* n = name.c_str();
        RVObject::Kind kind{};
        record.kind(n, kind);
        const std::size_t values = record.length(n);
        if (!out.empty()) out += ' ';
        out += name + "=";
        // Any count other than one, zero included, gets brackets: two strings give name=["a","b"]
        // and none gives name=[].
        if (values != 1) out += '[';
        for (std::size_t i = 0; i < values; ++i) {
            if (i) out += ',';
            switch (kind) {
                case RVObject::Kind::String: out += '"' + record.getStringValue(n, i).str() + '"'; break;
                case RVObject::Kind::Integer: out += std::to_string(record.integerValue(n, i)); break;
                case RVObject::Kind::Boolean: out += record.booleanValue(n, i) ? "true" : "false"; break;
                default: out += '?'; break;
            }
        }
        if (values != 1) out += ']';
    }
    return out;
}

StubServer::StubServer(const char* codeset) : protocol(new StubProtocol) {
    ctx = oxNewObject<soxadmin_context>(OX_CLASS_CONTEXT, protocol, codeset, "Default");
    protocol->answer = [this](NamesCmd& cmd) -> OXCmdResponse* {
        sent.push_back(cmd);
        auto* reply = new NamesResponse;
        // A nonzero status takes precedence over the payload. replyFailure also clears the
        // payload, so the two never combine.
        if (failure_)
            reply->addMsg(failure_);
        else
            reply->payload() = payload_;
        return reply;
    };
}

void StubServer::replyOk(const RVObject& payload) {
    payload_ = payload;
    failure_ = 0;
}

void StubServer::replyFailure(std::uint32_t status) {
    payload_.clear();
    failure_ = status;
}

void freeArray(unsigned int count, char** array) {
    // The loop is skipped for a null array, and the array itself is released after its strings.
    for (unsigned int i = 0; array && i < count; ++i) oxadmin_free(array[i]);
    oxadmin_free(array);
}

std::vector<std::string> toVector(unsigned int count, char** array) {
    std::vector<std::string> out;
    for (unsigned int i = 0; array && i < count; ++i) out.emplace_back(array[i]);
    return out;
}

// A context whose protocol answers from a script, recording every command it is sent, and the
// small helpers the operation tests share.
#pragma once

#include "adminapi/frame/context.h"
#include "adminapi/frame/memory.h"
#include "adminapi/frame/response.h"
#include "unit/frame/stub_protocol.h"

#include <oxadmin/oxadmin.h>

#include <cstdint>
#include <string>
#include <vector>

// A record's attributes as text, in the order they were added: name="text", name=7 (integer),
// name=true (boolean); an attribute with other than one value shows its values in brackets.
std::string dumpRecord(const RVObject& record);

class StubServer {
public:
    explicit StubServer(const char* codeset = "UTF8");
    ~StubServer() { oxadmin_free(ctx); }
    StubServer(const StubServer&) = delete;
    StubServer& operator=(const StubServer&) = delete;

    // The next replies: ok with a payload (the default: ok and empty), or failing with a status.
    void replyOk(const RVObject& payload = RVObject());
    void replyFailure(std::uint32_t status);

    std::size_t count() const { return sent.size(); }
    std::uint32_t lastCode() const { return sent.empty() ? 0 : sent.back().getCode(); }
    std::string lastPayload() const { return sent.empty() ? "(nothing sent)" : dumpRecord(sent.back().payload()); }

    oxadmin_context ctx = nullptr;
    StubProtocol* protocol = nullptr;
    std::vector<NamesCmd> sent;

private:
    RVObject payload_;
    std::uint32_t failure_ = 0;
};

// A response the test owns; out() hands its address to an operation (releasing an earlier one).
class Response {
public:
    Response() = default;
    ~Response() { oxadmin_free(r_); }
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    oxadmin_response* out() {
        oxadmin_free(r_);
        r_ = nullptr;
        return &r_;
    }
    oxadmin_response get() const { return r_; }
    std::uint32_t code(int i = 0) const { return oxadmin_response_getcode(r_, i); }
    unsigned count() const { return oxadmin_response_getcount(r_); }
    bool ok() const { return oxadmin_response_getok(r_) == OXADMIN_TRUE; }
    std::string codeset() const { return r_ ? r_->codesetName.str() : "(no response)"; }

private:
    oxadmin_response r_ = nullptr;
};

// Releases a string array the library returned.
void freeArray(unsigned int count, char** array);
std::vector<std::string> toVector(unsigned int count, char** array);

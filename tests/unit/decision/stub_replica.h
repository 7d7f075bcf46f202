// The decision tests' authorization servers: real transport servers on loopback ports whose
// sessions answer decide bodies as the test scripts them and record what reached them, and the
// configuration files and C API calls the tests make against them.
#pragma once

#include "runtime/svc/statuses.h"
#include "unit/mts/transport_support.h"
#include "wire/decision_protocol.h"

#include <oxadmin/decision.h>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace decision_test {

using transport_test::pki;

// What one server does and what reached it.
struct Script {
    std::mutex mu;
    std::uint32_t bindStatus = 0;  // the bind's answer
    std::uint32_t refusal = 0;     // a batch-level status for every batch
    int goneLeft = 0;              // pinned parts refused as kGenerationGone, the policy moving on each time
    std::int64_t generation = 7;
    std::uint64_t staleMs = 0;

    int binds = 0;
    std::vector<std::int64_t> pins;  // of each decide body, in order
    std::string principal;           // of the last body: its login id, or "(unauthenticated)"
    std::string context;             // the last body's first question's context value "k", if any

    int bindCount() {
        std::lock_guard<std::mutex> g(mu);
        return binds;
    }
    std::vector<std::int64_t> pinsSeen() {
        std::lock_guard<std::mutex> g(mu);
        return pins;
    }
};

// Permits objects under /pub and denies the rest; explained, the two outcomes share an
// explanation each ("reason" = "granted" or "denied").
class StubSession : public MTSSessionHandler {
public:
    explicit StubSession(Script& script) : s_(script) {}

    std::uint32_t bind(int method, const std::string& userid, const std::string& password,
                       const std::string& domain) override {
        std::lock_guard<std::mutex> g(s_.mu);
        ++s_.binds;
        if (method != oxdecide::kCertificateBind || !userid.empty() || !password.empty() || domain != "Default")
            return oxstatus::kInvalidArgument;
        return s_.bindStatus;
    }

    std::uint32_t call(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) override {
        oxdecide::DecideRequest q;
        std::deque<AznAttrList> contexts;
        if (std::uint32_t status = oxdecide::decodeDecide(
                std::string_view(reinterpret_cast<const char*>(request.data()), request.size()), q, contexts))
            return status;
        std::lock_guard<std::mutex> g(s_.mu);
        s_.pins.push_back(q.pinGeneration);
        s_.principal = q.principal.kind == oxdecide::PrincipalKind::User ? q.principal.loginId : "(unauthenticated)";
        const AznAttrValue* k = q.questions.empty() || !q.questions[0].context ? nullptr
                                                                              : q.questions[0].context->value("k", 0);
        s_.context = k ? k->bytes : "";
        oxdecide::DecideReply r;
        r.generation = s_.generation;
        r.staleMs = s_.staleMs;
        if (s_.refusal) {
            r.status = s_.refusal;
        } else if (q.pinGeneration != 0 && s_.goneLeft > 0) {
            --s_.goneLeft;
            ++s_.generation;
            r.status = oxstatus::kGenerationGone;
        } else {
            if (q.explain) {
                r.explanations.resize(2);
                r.explanations[0].add("reason", AznAttrValue::string("granted"));
                r.explanations[1].add("reason", AznAttrValue::string("denied"));
            }
            for (const oxdecide::Question& question : q.questions) {
                const bool permitted = question.object.substr(0, 5) == "/pub/";
                r.answers.push_back({0, permitted, q.explain ? (permitted ? 0 : 1) : -1});
            }
        }
        reply = oxdecide::encodeDecideReply(r);
        return 0;
    }

    std::uint32_t callAsCred(const std::vector<std::uint8_t>&, const std::vector<std::uint8_t>&,
                             std::vector<std::uint8_t>&) override {
        return oxstatus::kNotAuthorized;
    }
    void unbind() override {}

private:
    Script& s_;
};

// One authorization server on a loopback port (an ephemeral one unless given).
class StubReplica {
public:
    explicit StubReplica(std::uint16_t port = 0)
        : server_(config(port), [this](const MTSPeerInfo&) { return std::make_unique<StubSession>(script); }) {
        EXPECT_EQ(server_.start(), 0u);
    }
    std::uint16_t port() const { return server_.port(); }
    // Its [manager] replica entry.
    std::string entry(int rank) const { return "127.0.0.1:" + std::to_string(port()) + ":" + std::to_string(rank) + ":"; }

    Script script;  // outlives the server, which its sessions use

private:
    static MTSServerConfig config(std::uint16_t port) {
        MTSServerConfig c = transport_test::serverConfig();
        c.port = port;
        return c;
    }
    transport_test::RunningServer server_;
};

// A loopback port nothing listens on (a server's that has stopped).
inline std::uint16_t closedPort() { return StubReplica().port(); }

inline std::string writeFile(const std::string& text) {
    static int n = 0;
    const std::string path = pki().dir.file("decider" + std::to_string(++n) + ".conf");
    std::ofstream(path, std::ios::trunc) << text;
    return path;
}

// An application server's configuration naming the replica entries; retry-seconds 1.
inline std::string configFile(const std::vector<std::string>& replicas) {
    std::string text = "[ssl]\nssl-keyfile = " + pki().client + "\nssl-local-domain = Default\n[manager]\n";
    for (const std::string& r : replicas) text += "replica = " + r + "\n";
    return writeFile(text + "[decision]\nretry-seconds = 1\n");
}

struct Free {
    void operator()(void* p) const { oxadmin_free(p); }
};
using Decider = std::unique_ptr<oxadmin_decider_s, Free>;
using Decisions = std::unique_ptr<oxadmin_decisions_s, Free>;
using Response = std::unique_ptr<soxadmin_response, Free>;

inline Decider open(const std::string& file) {
    oxadmin_decider d = nullptr;
    oxadmin_response rsp = nullptr;
    EXPECT_EQ(oxadmin_decider_open(file.c_str(), 0, &d, &rsp), OXADMIN_TRUE);
    oxadmin_free(rsp);
    return Decider(d);
}

struct Checked {
    oxadmin_boolean ok = OXADMIN_FALSE;
    Decisions out;
    Response rsp;
};

inline Checked check(oxadmin_decider d, const std::vector<std::string>& objects, const char* user = "alice",
                     unsigned int explain = 0, azn_attrlist_h_t* firstContext = nullptr) {
    std::vector<const char*> names, permissions(objects.size(), "r");
    for (const std::string& o : objects) names.push_back(o.c_str());
    std::vector<azn_attrlist_h_t*> contexts(objects.size());
    if (!contexts.empty()) contexts[0] = firstContext;
    Checked c;
    oxadmin_decisions out = nullptr;
    oxadmin_response rsp = nullptr;
    c.ok = oxadmin_decider_checkmany(d, user, static_cast<unsigned int>(objects.size()), names.data(),
                                     permissions.data(), contexts.data(), explain, &out, &rsp);
    c.out.reset(out);
    c.rsp.reset(rsp);
    return c;
}

// The outcomes as letters: P permitted, D denied.
inline std::string outcomes(oxadmin_decisions d) {
    std::string s;
    for (unsigned int i = 0; i < oxadmin_decisions_count(d); ++i)
        s += oxadmin_decisions_result(d, i) == OXADMIN_ACCESS_PERMITTED ? 'P' : 'D';
    return s;
}

inline std::string message(oxadmin_response rsp, int i) {
    char* text = oxadmin_response_getmessage(rsp, i);
    std::string s = text ? text : "";
    oxadmin_free(text);
    return s;
}

}  // namespace decision_test

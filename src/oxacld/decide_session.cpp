/*
 * Serves one application's TLS connection to oxacld. bind accepts only a certificate bind that
 * carries no user id or password. It checks any domain given, and remembers the certificate's
 * common name once the Decider recognises it. Each call identifies that name and fingerprint
 * again, sorts the body into a decision batch or a task, passes it to the Decider and encodes the
 * reply. Identity and decoding failures travel inside the reply while the call returns 0; only a
 * body of unknown kind fails the call. Every refusal is logged to standard error with the peer's
 * address and client name.
 */
#include "oxacld/decide_session.h"

#include "runtime/svc/statuses.h"
#include "wire/decision_protocol.h"

#include <cstdio>
#include <ctime>
#include <deque>

namespace oxacld {

namespace {

// Compares lengths first, then byte by byte without regard to case.
bool sameAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// One line on standard error (the service manager's journal); texts from the network printed safely.
void logLine(const std::string& text) {
    std::string safe;
    // Control bytes and DEL become '?', so a name carrying a newline cannot split or forge a log
    // line. Bytes at or above 0x80 pass through unchanged.
    for (unsigned char c : text) safe += c >= 0x20 && c != 0x7F ? static_cast<char>(c) : '?';
    std::fprintf(stderr, "oxacld: %s\n", safe.c_str());
}

}  // namespace

std::string commonName(const std::string& subject) {
    // Attributes are separated by unescaped commas; a backslash escapes the next character.
    std::size_t i = 0;
    // Trace for "CN=a\,b,O=x": type "CN" and value "a,b", the escaped comma kept. That is returned
    // at once, so the first CN wins.
    while (i < subject.size()) {
        std::string type, value;
        while (i < subject.size() && subject[i] != '=') type += subject[i++];
        // Skips the '='. When there is no '=', i runs past the end and the loop stops.
        ++i;
        while (i < subject.size() && subject[i] != ',') {
            if (subject[i] == '\\' && i + 1 < subject.size()) ++i;
            value += subject[i++];
        }
        ++i;
        // Matching is case-insensitive, so "cn=" is found too.
        if (sameAscii(type, "CN")) return value;
    }
    return {};
}

std::uint32_t DecideSession::refused(const char* what, std::uint32_t status) const {
    logLine(std::string(what) + " refused: peer=" + peer_.address + " client=" +
            (loginId_.empty() ? commonName(peer_.certSubject) : loginId_) + " status=0x" + [&] {
                char hex[9];
                std::snprintf(hex, sizeof hex, "%08X", status);
                return std::string(hex);
            }());
    return status;
}

std::uint32_t DecideSession::bind(int authnMethod, const std::string& userid, const std::string& password,
                                  const std::string& domain) {
    // Any other method, or any user id or password at all, is refused with kInvalidArgument.
    if (authnMethod != oxdecide::kCertificateBind || !userid.empty() || !password.empty())
        return refused("bind", oxstatus::kInvalidArgument);
    // An empty domain is accepted; any other domain must match this one, ignoring case.
    if (!domain.empty() && !sameAscii(domain, domain_)) return refused("bind", oxstatus::kDomainUnknown);
    const std::string name = commonName(peer_.certSubject);
    Client client;
    // identify serves only as a check here and its Client is discarded. loginId_ is set only on
    // success, so a failed bind leaves the session unbound.
    if (std::uint32_t status = decider_.identify(name, peer_.certFingerprint, client)) return refused("bind", status);
    loginId_ = name;
    return 0;
}

std::uint32_t DecideSession::call(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) {
    const std::string_view bytes(reinterpret_cast<const char*>(request.data()), request.size());
    Client client;
    // The client is looked up on every call, so an account removed from the policy loses access at
    // its next call. The status is consulted only after the body kind is known.
    const std::uint32_t who = decider_.identify(loginId_, peer_.certFingerprint, client);
    switch (oxdecide::bodyKind(bytes)) {
    case oxdecide::BodyKind::Decide: {
        oxdecide::DecideRequest question;
        std::deque<AznAttrList> contexts;
        oxdecide::DecideReply answer;
        if (who != 0)
            answer.status = refused("decision", who);
        else if (std::uint32_t status = oxdecide::decodeDecide(bytes, question, contexts))
            answer.status = refused("decision", status);
        else
            answer = decider_.decide(question, client);
        // Logs the Decider's own refusal; identity and decoding refusals were already logged
        // above.
        if (answer.status == oxstatus::kPrincipalNotAllowed) refused("decision", answer.status);
        reply = oxdecide::encodeDecideReply(answer);
        return 0;
    }
    case oxdecide::BodyKind::Task: {
        oxdecide::TaskRequest task;
        oxdecide::TaskReply answer;
        if (who != 0)
            answer.status = refused("task", who);
        else if (std::uint32_t status = oxdecide::decodeTask(bytes, task))
            answer.status = refused("task", status);
        else
            answer = decider_.task(task.task, client);
        if (answer.status == oxstatus::kNotAuthorized) refused("task", answer.status);
        reply = oxdecide::encodeTaskReply(answer);
        return 0;
    }
    case oxdecide::BodyKind::Unknown:
        break;
    }
    // An unknown body kind is refused even from an unidentified client, and reply is left
    // untouched.
    return refused("call", oxstatus::kDecodeBadVersion);
}

// Delegated calls are always refused.
std::uint32_t DecideSession::callAsCred(const std::vector<std::uint8_t>&, const std::vector<std::uint8_t>&,
                                        std::vector<std::uint8_t>&) {
    return refused("delegated call", oxstatus::kNotAuthorized);
}

}  // namespace oxacld

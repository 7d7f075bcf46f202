#include "oxmgrd/serve/session.h"

#include "oxmgrd/commands/audit_trail.h"
#include "oxmgrd/commands/server_tasks.h"
#include "oxmgrd/domain/admin_rails.h"
#include "oxmgrd/domain/credentials.h"
#include "oxmgrd/domain/login_sessions.h"
#include "oxmgrd/domain/password_hash.h"
#include "oxmgrd/domain/policy_enforcement.h"
#include "oxmgrd/domain/trace.h"
#include "policy/decision_engine.h"
#include "runtime/mts/client.h"
#include "runtime/names/codec.h"
#include "runtime/names/secrets.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"

#include <chrono>
#include <ctime>
#include <utility>

namespace oxmgrd {

using namespace oxpolicy;  // the decision engine and its names

namespace {

// The command code of an encoded command, read before it is decoded (0 when too short to hold one;
// the decoder judges the rest).
std::uint32_t peekCode(const std::vector<std::uint8_t>& request) {
    constexpr std::size_t at = names_codec::kHeaderBytes;
    return request.size() >= at + 4 ? wire::load_le<std::uint32_t>(request.data() + at) : 0;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::uint64_t now() { return static_cast<std::uint64_t>(std::time(nullptr)); }

// What a client is told when the store failed under it: a lost database or a full pool as such,
// anything else as a store failure.
std::uint32_t clientStatus(const StoreError& e) {
    return e.status() == oxstatus::kStoreConnectionLost || e.status() == oxstatus::kStoreBusy ? e.status() : oxstatus::kStoreFailure;
}

}  // namespace

std::string peerHost(const std::string& address) {
    if (!address.empty() && address.front() == '[') {
        const std::size_t close = address.find(']');
        return close == std::string::npos ? std::string() : address.substr(1, close - 1);
    }
    return address.substr(0, address.rfind(':'));
}

Session::Session(const ServerContext& server, MTSPeerInfo peer)
    : server_(server), peer_(std::move(peer)), caller_{peerHost(peer_.address), 0} {}

std::uint32_t Session::openStore(const std::string& requested, DomainStore& store) {
    try {
        std::shared_ptr<Domain> domain = server_.domains->resolve(requested);
        if (!domain) return oxstatus::kDomainUnknown;
        domain_ = std::move(domain);
        store = Domain::borrow(domain_);
        return store ? 0 : oxstatus::kDomainUnknown;  // deleted since it was found
    } catch (const StoreError& e) {
        server_.log->write("store unavailable for %s: %s", peer_.address.c_str(), e.what());
        return clientStatus(e);
    }
}

std::uint32_t Session::borrowStore(DomainStore& store) {
    try {
        store = Domain::borrow(domain_);
        return store ? 0 : oxstatus::kDomainDeleted;
    } catch (const StoreError& e) {
        server_.log->write("store unavailable for %s: %s", peer_.address.c_str(), e.what());
        return clientStatus(e);
    }
}

// The order of the checks keeps the password secret: a locked account is refused without the
// password being tried (so guesses during a lockout learn nothing), and the account's expiry,
// time-of-day window and password expiry are reported only to a caller who gave the right
// password. Every path costs one derivation. reason says why for the log; the client gets the
// status alone.
std::uint32_t Session::authenticate(DomainStore& lease, const std::string& userid, const std::string& password,
                                    const char*& reason) {
    if (isSession(password)) return resumeSession(*lease, userid, password, reason);
    const auto at = static_cast<std::int64_t>(now());
    std::optional<Principal> principal;
    std::optional<std::string> hash;
    Lockout lockout = Lockout::None;
    {
        Transaction tx(*lease, false);
        principal = lease->findPrincipal(userid);
        if (principal) hash = lease->passwordHash(principal->id);
        if (principal) lockout = lockoutState(*lease, *principal, at);
    }
    const bool usable = principal && hash && (principal->flags & kAccountValid) && lockout != Lockout::Active;
    // Always one derivation, whether or not the user exists. It needs no store and takes a while:
    // the connection serves other commands meanwhile.
    lease.reset();
    const bool match = verifyPassword(password, usable ? *hash : server_.decoyHash);
    if (std::uint32_t failed = borrowStore(lease)) return failed;
    Store& store = *lease;
    auto refused = [&reason](const char* why, std::uint32_t status) {
        reason = why;
        return status;
    };
    if (!principal) return refused("unknown-user", oxstatus::kLoginRefused);
    if (!hash) return refused("no-password", oxstatus::kLoginRefused);
    if (!(principal->flags & kAccountValid)) return refused("account-disabled", oxstatus::kLoginRefused);
    if (lockout == Lockout::Active) return refused("account-locked", oxstatus::kAccountLocked);

    // Under the write lock, from a fresh read: concurrent binds of the same user count every
    // failure, and a lock another bind set meanwhile holds.
    Transaction tx(store, true);
    principal = store.findPrincipal(userid);
    if (!principal) return refused("unknown-user", oxstatus::kLoginRefused);
    lockout = lockoutState(store, *principal, at);
    if (lockout == Lockout::Active) return refused("account-locked", oxstatus::kAccountLocked);
    if (lockout == Lockout::Ended) {
        store.clearLoginFailures(principal->id);
        principal->failedLogins = 0;
        principal->lockedAt.reset();
    }
    if (!match) {
        bool lock = failureLocks(store, *principal);
        // The failure counts, but the last administrator who can log in is never locked out:
        // a lockout nobody could lift would take the domain from its operators.
        const bool withheld = lock && isLastUsableAdministrator(store, principal->id, at);
        if (withheld) lock = false;
        store.recordLoginFailure(principal->id, lock, at);
        tx.commit();
        reason = lock ? "wrong-password locked" : withheld ? "wrong-password not-locked=last-administrator" : "wrong-password";
        return oxstatus::kLoginRefused;
    }
    std::uint32_t status = checkLoginPolicy(store, *principal, at);
    if (status == 0 && principal->failedLogins != 0) store.clearLoginFailures(principal->id);
    tx.commit();
    if (status) {
        reason = status == oxstatus::kAccountExpired ? "account-expired" : status == oxstatus::kOutsideAccessTime ? "outside-access-time"
                                                                                               : "password-expired";
        return status;
    }
    principal_ = std::move(principal);
    caller_.authLevel = kPasswordAuthLevel;
    return 0;
}

// A login session stands for the password it was issued after: the account checks of a bind
// still apply, and a refused session is no failed login (a stale file must not lock anyone out).
std::uint32_t Session::resumeSession(Store& store, const std::string& userid, const std::string& password,
                                     const char*& reason) {
    const auto at = static_cast<std::int64_t>(now());
    Transaction tx(store, false);
    std::optional<Principal> principal = store.findPrincipal(userid);
    std::uint32_t status = server_.masterKey && principal
                               ? checkSession(*server_.masterKey, domain_->identity().domain, principal->loginId,
                                              password, static_cast<std::uint64_t>(at))
                               : oxstatus::kSessionRefused;
    if (status == 0 && !(principal->flags & kAccountValid)) status = oxstatus::kLoginRefused;
    if (status == 0 && lockoutState(store, *principal, at) == Lockout::Active) status = oxstatus::kAccountLocked;
    if (status == 0) status = checkLoginPolicy(store, *principal, at);
    if (status) {
        reason = status == oxstatus::kSessionExpired ? "session-expired" : status == oxstatus::kSessionRefused ? "session-refused"
                 : status == oxstatus::kAccountLocked ? "account-locked" : "session-account";
        return status;
    }
    principal_ = std::move(principal);
    caller_.authLevel = kPasswordAuthLevel;
    return 0;
}

std::uint32_t Session::bind(int authnMethod, const std::string& userid, const std::string& password,
                            const std::string& domain) {
    principal_.reset();
    logName_.reset();
    std::uint32_t status = 0;
    const char* reason = "";
    DomainStore store;  // given back once the bind is answered
    if (authnMethod != MTS_AUTHN_PASSWORD) {
        status = oxstatus::kAuthnMethodUnsupported;
    } else if ((status = openStore(domain, store)) != 0) {
        reason = status == oxstatus::kDomainUnknown ? "unknown-domain" : "";
    } else if (server_.throttle &&
               !server_.throttle->admit(caller_.address, domain_->name(), userid, static_cast<std::int64_t>(now()))) {
        status = oxstatus::kLoginThrottled;
        reason = "throttled";
    } else {
        try {
            status = authenticate(store, userid, password, reason);
        } catch (const StoreError& e) {
            RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "bind: %s", e.what());
            status = e.status();
        }
        // The refusals a guess earns (each cost a derivation); not those after the right password.
        if (server_.throttle && (status == oxstatus::kLoginRefused || status == oxstatus::kAccountLocked))
            server_.throttle->failed(caller_.address, domain_->name(), userid, static_cast<std::int64_t>(now()));
        // Into the domain's audit trail; a bind refused unheard (throttled) is in the log only, so
        // that a flood costs the server no write per bind.
        if (status != 0 && store)
            auditRefusedLogin(*store, domain_->identity(), userid, caller_.address, status, reason);
    }
    // A secure domain is named; the management domain, as before domains existed, is not.
    const std::string named = status == 0 && !domain_->identity().managementDomain
                               ? " domain=" + printable(domain_->name())
                               : status == oxstatus::kDomainUnknown ? " domain=" + printable(domain) : "";
    if (status == 0) logName_ = std::make_shared<const std::string>(printable(principal_->loginId));
    if (status == 0)
        server_.log->write("bind user=%s peer=%s%s ok", printable(userid).c_str(), peer_.address.c_str(),
                           named.c_str());
    else
        server_.log->write("bind user=%s peer=%s%s refused status=0x%08X%s%s", printable(userid).c_str(),
                           peer_.address.c_str(), named.c_str(), status, *reason ? " reason=" : "", reason);
    return status;
}

std::uint32_t Session::refuse(std::uint32_t status, std::vector<std::uint8_t>& reply) {
    NamesResponse response;
    response.addMsg(status);
    std::uint32_t encodeStatus = 0;
    response.encode(reply, encodeStatus);
    return encodeStatus;
}

std::uint32_t Session::run(Store& store, const Principal& principal, const std::vector<std::uint8_t>& request,
                           std::vector<std::uint8_t>& reply) {
    const auto start = std::chrono::steady_clock::now();
    NamesCmd cmd;
    NamesResponse response;
    std::uint32_t status = 0, warning = 0;
    std::uint32_t code = 0;
    std::uint32_t encodeStatus = 0;
    // A delegated command runs at the level of the session that sends it.
    if (server_.dispatcher->executeEncoded(store, principal, domain_->identity(), peekCode(request), request, reply,
                                           status, caller_)) {
        code = peekCode(request);
    } else {
        if (!cmd.decode(request, status)) {
            response.addMsg(status);
        } else {
            code = cmd.getCode();
            status = server_.dispatcher->execute(store, principal, domain_->identity(), cmd, response, caller_);
            wipeSecrets(cmd.payload());  // a new or changed password is not kept once used
            // An ok reply may carry a warning (a listing that was cut): the command did not fail.
            if (response.isOk()) std::swap(status, warning);
        }
        response.encode(reply, encodeStatus);
    }
    const double duration = millisecondsSince(start);
    if (server_.identity.runtime) server_.identity.runtime->stats.record(code, status ? status : encodeStatus, duration);
    CommandLine line;
    if (principal.id == principal_->id) {
        line.principal = logName_;
    } else {  // a delegated command: who it ran as, and who sent it
        line.principal = std::make_shared<const std::string>(printable(principal.loginId));
        line.sender = logName_;
    }
    line.code = code;
    line.status = status ? status : encodeStatus;
    line.warning = warning;
    line.milliseconds = duration;
    server_.log->command(std::move(line));
    return encodeStatus;
}

std::uint32_t Session::call(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) {
    if (!principal_) return refuse(oxstatus::kNotBound, reply);
    DomainStore store;  // given back once the reply is ready
    if (std::uint32_t status = borrowStore(store)) return refuse(status, reply);
    return run(*store, *principal_, request, reply);
}

std::uint32_t Session::callAsCred(const std::vector<std::uint8_t>& credential,
                                  const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply) {
    if (!principal_) return refuse(oxstatus::kNotBound, reply);
    DomainStore store;  // given back once the reply is ready
    if (std::uint32_t status = borrowStore(store)) return refuse(status, reply);
    Principal actAs;
    std::uint32_t status = 0;
    try {
        Transaction tx(*store, false);
        status = checkDelegation(*store, *server_.masterKey, *principal_, credential, now(), actAs);
    } catch (const StoreError& e) {
        RV_TRACE(oxmgrd_svc_handle, kTraceSub, 1, "delegation: %s", e.what());
        status = clientStatus(e);
    }
    if (status) {
        server_.log->write("delegation refused sender=%s status=0x%08X", printable(principal_->loginId).c_str(),
                           status);
        return refuse(status, reply);
    }
    return run(*store, actAs, request, reply);
}

void Session::unbind() {
    if (principal_) server_.log->write("unbind user=%s peer=%s", printable(principal_->loginId).c_str(),
                                       peer_.address.c_str());
    principal_.reset();
    logName_.reset();
    domain_.reset();
}

}  // namespace oxmgrd

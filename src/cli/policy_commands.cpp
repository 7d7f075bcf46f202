// policy set | get: the eleven account and password policies, globally or for one user
// (-user), with the toolkit's typed values.
#include "cli.h"

#include <cstdio>
#include <string>

namespace oxcli {

namespace {

// Every policy value in one shape: up to four numbers and the flags the API uses.
struct Value {
    // Only the time-of-day kind fills all four numbers (days, start minute, end minute,
    // reference); every other kind uses n[0] alone.
    unsigned int n[4] = {0, 0, 0, 0};
    // Nonzero means the policy has no value at this level: parseValue sets it for an "unset"
    // token, and addValue then prints null instead of reading the numbers.
    unsigned int unset = 0;
    // Expiry and disable time hand this flag to the API between the number and unset, and sessions
    // hand it as the unlimited argument.
    unsigned int flag = 0;   // unlimited (expiry, sessions) or disable (disable time)
    unsigned int flag2 = 0;  // displace (sessions)
};

// The kind alone decides how a value is parsed (parseValue), described in help and errors
// (valueForms) and printed (addValue), so a new kind needs a case in all three.
enum class Kind { Count, Duration, Bool, Expiry, Sessions, DisableTime, TimeOfDay };

using Setter = oxadmin_boolean (*)(oxadmin_context, const char* user, const Value&, oxadmin_response*);
using Getter = oxadmin_boolean (*)(oxadmin_context, const char* user, Value&, oxadmin_response*);

// Adapters from the API's four shapes of policy function to Setter/Getter; user NULL means the
// global value.
template <auto Ctx, auto User>
oxadmin_boolean set1(oxadmin_context c, const char* u, const Value& v, oxadmin_response* r) {
    // One-number policies pass n[0] and unset. A non-null user picks the per-user function, and a
    // null one picks the global one.
    return u ? User(c, u, v.n[0], v.unset, r) : Ctx(c, v.n[0], v.unset, r);
}
template <auto Ctx, auto User>
oxadmin_boolean get1(oxadmin_context c, const char* u, Value& v, oxadmin_response* r) {
    return u ? User(c, u, &v.n[0], &v.unset, r) : Ctx(c, &v.n[0], &v.unset, r);
}
template <auto Ctx, auto User>
oxadmin_boolean set2(oxadmin_context c, const char* u, const Value& v, oxadmin_response* r) {
    // Two-field policies also pass the flag, between the number and unset, in both the global and
    // per-user calls.
    return u ? User(c, u, v.n[0], v.flag, v.unset, r) : Ctx(c, v.n[0], v.flag, v.unset, r);
}
template <auto Ctx, auto User>
oxadmin_boolean get2(oxadmin_context c, const char* u, Value& v, oxadmin_response* r) {
    return u ? User(c, u, &v.n[0], &v.flag, &v.unset, r) : Ctx(c, &v.n[0], &v.flag, &v.unset, r);
}
oxadmin_boolean setSessions(oxadmin_context c, const char* u, const Value& v, oxadmin_response* r) {
    // The sessions setter takes the number, displace, unlimited and unset in that order.
    return u ? oxadmin_user_setmaxconcurwebsess(c, u, v.n[0], v.flag2, v.flag, v.unset, r)
             : oxadmin_context_setmaxconcurwebsess(c, v.n[0], v.flag2, v.flag, v.unset, r);
}
oxadmin_boolean getSessions(oxadmin_context c, const char* u, Value& v, oxadmin_response* r) {
    // The getter's order differs from the setter's (number, unset, displace, unlimited), so each
    // pointer must go to the same Value field the setter reads, or a round trip would swap the
    // flags.
    return u ? oxadmin_user_getmaxconcurwebsess(c, u, &v.n[0], &v.unset, &v.flag2, &v.flag, r)
             : oxadmin_context_getmaxconcurwebsess(c, &v.n[0], &v.unset, &v.flag2, &v.flag, r);
}
oxadmin_boolean setTod(oxadmin_context c, const char* u, const Value& v, oxadmin_response* r) {
    // The time-of-day window passes days, start and end in minutes (as parseValue stores them) and
    // the reference, then unset.
    return u ? oxadmin_user_settodaccess(c, u, v.n[0], v.n[1], v.n[2], v.n[3], v.unset, r)
             : oxadmin_context_settodaccess(c, v.n[0], v.n[1], v.n[2], v.n[3], v.unset, r);
}
oxadmin_boolean getTod(oxadmin_context c, const char* u, Value& v, oxadmin_response* r) {
    return u ? oxadmin_user_gettodaccess(c, u, &v.n[0], &v.n[1], &v.n[2], &v.n[3], &v.unset, r)
             : oxadmin_context_gettodaccess(c, &v.n[0], &v.n[1], &v.n[2], &v.n[3], &v.unset, r);
}

// One row per policy: the name is the keyword typed after "policy set|get", and set and get are
// the adapters that route to the global or per-user API function.
struct Policy {
    const char* name;
    Kind kind;
    Setter set;
    Getter get;
};

// The key is pasted into four API names: minpwdlen, for example, yields
// oxadmin_context_setminpwdlen, oxadmin_user_setminpwdlen and the two matching getters.
#define OXCLI_POLICY1(name, kind, key) \
    {name, kind, set1<oxadmin_context_set##key, oxadmin_user_set##key>, get1<oxadmin_context_get##key, oxadmin_user_get##key>}
#define OXCLI_POLICY2(name, kind, key) \
    {name, kind, set2<oxadmin_context_set##key, oxadmin_user_set##key>, get2<oxadmin_context_get##key, oxadmin_user_get##key>}

// Table order is the order of the help rows built by Rows and of the fields printed by "policy
// show". The two entries whose functions take other shapes use hand-written adapters instead of
// the macros.
const Policy kPolicies[] = {
    OXCLI_POLICY1("min-password-length", Kind::Count, minpwdlen),
    OXCLI_POLICY1("max-password-age", Kind::Duration, maxpwdage),
    OXCLI_POLICY2("account-expiry-date", Kind::Expiry, accexpdate),
    OXCLI_POLICY1("max-login-failures", Kind::Count, maxlgnfails),
    {"max-concurrent-web-sessions", Kind::Sessions, setSessions, getSessions},
    OXCLI_POLICY2("disable-time-interval", Kind::DisableTime, disabletimeint),
    OXCLI_POLICY1("max-password-repeated-chars", Kind::Count, maxpwdrepchars),
    OXCLI_POLICY1("min-password-alphas", Kind::Count, minpwdalphas),
    OXCLI_POLICY1("min-password-non-alphas", Kind::Count, minpwdnonalphas),
    OXCLI_POLICY1("password-spaces", Kind::Bool, pwdspaces),
    {"tod-access", Kind::TimeOfDay, setTod, getTod},
};

#undef OXCLI_POLICY1
#undef OXCLI_POLICY2

const char* valueForms(Kind k) {
    switch (k) {
        case Kind::Count: return "unset | <number>";
        case Kind::Duration: return "unset | <d-hh:mm:ss> (days 0-999)";
        case Kind::Bool: return "unset | yes | no";
        case Kind::Expiry: return "unset | unlimited | <YYYY-MM-DD-hh:mm:ss> (local time, years 1970-2035)";
        case Kind::Sessions: return "unset | unlimited | displace | <number> (at least 1)";
        case Kind::DisableTime: return "unset | disable | <seconds> | <d-hh:mm:ss>";
        case Kind::TimeOfDay:
            return "unset | <days>[:<hhmm-hhmm>|anytime[:utc|local]], days anyday, weekday or sun,...,sat";
    }
    // Reached only for a value outside the enum.
    return "";
}

// Reads a value as the policy's kind takes it; false with nothing set for a wrong value.
bool parseValue(Kind kind, const EKBToken& t, Value& v) {
    // The unset token is tried before any kind, so "unset" is accepted for every policy.
    if (t.asUnset()) {
        v.unset = 1;
        if (kind == Kind::Count) v.n[0] = 1;  // the length check applies even when unsetting
        return true;
    }
    int b = 0;
    switch (kind) {
        // The toolkit's result must equal 1 here, not merely be nonzero.
        case Kind::Count: return t.asUnsignedInt(v.n[0]) == 1;
        case Kind::Duration: return t.asRelativeTime(v.n[0]) == 1;
        case Kind::Bool:
            if (!t.asBool(b)) return false;
            v.n[0] = b ? 1 : 0;
            return true;
        case Kind::Expiry:
            // Unlimited is recorded in the flag. When it is absent, the value must parse as a date
            // into n[0].
            v.flag = static_cast<unsigned int>(t.asUnlimited());
            return v.flag || t.asAbsoluteDate(v.n[0]) == 1;
        case Kind::Sessions:
            v.flag = static_cast<unsigned int>(t.asUnlimited());
            v.flag2 = static_cast<unsigned int>(t.asDisplace());
            // Either word is enough on its own. A number must parse and be at least 1, so "0" is
            // rejected.
            return v.flag || v.flag2 || (t.asUnsignedInt(v.n[0]) == 1 && v.n[0] >= 1);
        case Kind::DisableTime:
            v.flag = static_cast<unsigned int>(t.asDisable());
            // Plain seconds are tried first, then the d-hh:mm:ss form. Both end up in n[0] as
            // seconds.
            return v.flag || t.asUnsignedInt(v.n[0]) == 1 || t.asRelativeTime(v.n[0]) == 1;
        case Kind::TimeOfDay: {
            unsigned int days = 0, start = 0, end = 0, ref = 0;
            if (!t.asTimeOfDay(days, start, end, ref)) return false;
            // The toolkit reads seconds after midnight, the API takes minutes ("anytime" is 0-0
            // in both).
            v.n[0] = days, v.n[1] = start / 60, v.n[2] = end / 60, v.n[3] = ref;
            return true;
        }
    }
    // Reached only for a kind outside the enum.
    return false;
}

// d-hh:mm:ss, as it is typed.
std::string duration(unsigned int n) {
    char buf[32];
    // Splits seconds into days and clock parts; for example, 90061 gives 1 day, 3661 % 86400 /
    // 3600 = 1 hour, 61 / 60 = 1 minute and 1 second, printed as "1-01:01:01".
    std::snprintf(buf, sizeof buf, "%u-%02u:%02u:%02u", n / 86400, n % 86400 / 3600, n % 3600 / 60, n % 60);
    return buf;
}

// A value in the form it is typed: numbers as numbers, yes/no as a flag, unset as null.
void addValue(Record& r, const char* name, Kind kind, const Value& v) {
    // Unset is checked before the kind, so any policy without a value at this level prints as null
    // with the toolkit's unset word.
    if (v.unset) return r.null(name, EKBToken::formatUnset().str());
    switch (kind) {
        case Kind::Count: return r.number(name, v.n[0]);
        case Kind::Duration: return r.text(name, duration(v.n[0]));
        case Kind::Bool: return r.flag(name, v.n[0] != 0);
        case Kind::Expiry:
            return r.text(name, v.flag ? EKBToken::formatUnlimited().str() : EKBToken::formatAbsoluteDate(v.n[0]).str());
        case Kind::Sessions:
            // Displace is tested before unlimited, so if the server reports both flags, "displace"
            // is shown.
            if (v.flag2) return r.text(name, EKBToken::formatDisplace().str());
            if (v.flag) return r.text(name, EKBToken::formatUnlimited().str());
            return r.number(name, v.n[0]);
        case Kind::DisableTime: return r.text(name, v.flag ? EKBToken::formatDisable().str() : duration(v.n[0]));
        case Kind::TimeOfDay: {
            // The toolkit writes "mon, wed:..."; typed on one line it is "mon,wed:...".
            std::string text = EKBToken::formatTimeOfDay(v.n[0], v.n[1] * 60, v.n[2] * 60, v.n[3]).str();
            // Each pass drops the space after one comma and searches again from the start, so
            // "mon, wed" becomes "mon,wed". The loop ends because every pass removes one
            // character.
            for (std::size_t at; (at = text.find(", ")) != std::string::npos;) text.erase(at + 1, 1);
            return r.text(name, text);
        }
    }
}

// The policy the parser's usage names: its third keyword.
const Policy* policyOf(const Invocation& in) {
    // The tokens are "policy", then "set" or "get", then the name. A missing token leaves no
    // match, and the result is nullptr.
    const EKBToken* name = in.parser.getPattern().getToken(2);
    for (const Policy& p : kPolicies)
        if (name && name->getText().str() == p.name) return &p;
    return nullptr;
}

bool readValue(Invocation& in, const Policy& p, Value& v) {
    // The value is positional argument 0 in the set usage. On a wrong value, the error lists the
    // accepted forms and carries the usage line.
    if (parseValue(p.kind, EKBToken(in.arg(0).c_str()), v)) return true;
    in.out.error("not a value of " + std::string(p.name) + ": " + in.arg(0) + " (values: " + valueForms(p.kind) + ")",
                 {in.parser.getUsage().str()});
    return false;
}

// Parses the value into a throwaway Value without contacting the server, returning kUsage for an
// unknown policy or a wrong value.
int checkPolicy(Invocation& in) {
    const Policy* p = policyOf(in);
    Value v;
    return p && readValue(in, *p, v) ? kOk : kUsage;
}

int setPolicy(Invocation& in) {
    const Policy* p = policyOf(in);
    // An unknown policy is reported as kFailed, not kUsage.
    if (!p) return kFailed;
    Value v;
    if (!readValue(in, *p, v)) return kUsage;
    // Without -user, a null user is passed, so the adapter calls the global function.
    const std::string* user = in.option("user");
    oxadmin_response rsp = nullptr;
    // finish reports the call's outcome and the response; anything but kOk ends the command
    // without the done message.
    if (finish(in, "policy set", p->set(in.session.ctx(), user ? user->c_str() : nullptr, v, &rsp), rsp) != kOk)
        return kFailed;
    in.out.done();
    return kOk;
}

int getOne(Invocation& in, const Policy& p, const std::string* user, Record& r) {
    Value v;
    oxadmin_response rsp = nullptr;
    // On failure, finish reports the response; on success, the response is freed here because
    // finish is not called.
    if (p.get(in.session.ctx(), user ? user->c_str() : nullptr, v, &rsp) != OXADMIN_TRUE)
        return finish(in, "policy get", 0, rsp);
    oxadmin_free(rsp);
    addValue(r, p.name, p.kind, v);
    return kOk;
}

int getPolicy(Invocation& in) {
    const Policy* p = policyOf(in);
    if (!p) return kFailed;
    const std::string* user = in.option("user");
    Record r;
    if (getOne(in, *p, user, r) != kOk) return kFailed;
    // For a single get, the user field follows the value; showAll puts it first.
    if (user) r.text("user", *user);
    in.out.print(r);
    return kOk;
}

int showAll(Invocation& in) {
    const std::string* user = in.option("user");
    Record r;
    if (user) r.text("user", *user);
    for (const Policy& p : kPolicies)
        if (getOne(in, p, user, r) != kOk) return kFailed;
    in.out.print(r);
    return kOk;
}

// The command rows are made from the policy table once: two per policy, and "policy show".
struct Rows {
    // The c_str pointers are taken only after the last push_back, so they point into strings that
    // no longer move. The static Rows in policyCommands keeps them alive.
    std::vector<std::string> texts;  // usages and descriptions, kept alive for the rows
    std::vector<CommandSpec> specs;
    Rows() {
        texts.reserve(4 * std::size(kPolicies) + 2);
        for (const Policy& p : kPolicies) {
            // Each policy adds four texts in a fixed order (set usage, set description, get usage,
            // get description), which the index arithmetic below relies on.
            const std::string setUsage = std::string("policy set ") + p.name + " <value> [-user <user-id>]";
            const std::string setDesc = std::string("Sets the ") + p.name +
                                        " policy, globally or for one user (-user).\nValues: " + valueForms(p.kind);
            const std::string getUsage = std::string("policy get ") + p.name + " [-user <user-id>]";
            const std::string getDesc = std::string("Shows the ") + p.name + " policy, globally or for one user.";
            for (const std::string* s : {&setUsage, &setDesc, &getUsage, &getDesc}) texts.push_back(*s);
        }
        texts.push_back("policy show [-user <user-id>]");
        texts.push_back("Shows every policy, globally or for one user (unset: no value at that level).");
        for (std::size_t i = 0; i < std::size(kPolicies); ++i) {
            // Policy i's texts start at 4 * i, so with eleven policies "policy show" sits at 44
            // and 45. Only the set row carries checkPolicy to validate its value.
            specs.push_back({texts[4 * i].c_str(), texts[4 * i + 1].c_str(), setPolicy, kNeedsLogin, -1, checkPolicy});
            specs.push_back({texts[4 * i + 2].c_str(), texts[4 * i + 3].c_str(), getPolicy, kNeedsLogin});
        }
        // The last two texts, pushed after the loop, are the show usage and description.
        specs.push_back({texts[texts.size() - 2].c_str(), texts.back().c_str(), showAll, kNeedsLogin});
    }
};

}  // namespace

std::span<const CommandSpec> policyCommands() {
    // Built once, on the first call (a function-local static, initialised once even with threads),
    // giving two rows per policy plus "policy show": 23 in all.
    static const Rows rows;
    return rows.specs;
}

}  // namespace oxcli

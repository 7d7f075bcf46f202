// pop create | delete | list | show | find | attach | detach | modify (every setting, the network
// table, extended attributes). Values are read with the toolkit's typed tokens, so audit levels,
// QOP names and time-of-day windows take the same forms as everywhere else in the tool.
#include "cli.h"

#include <oxadmin/cmdline.h>

#include <cctype>
#include <string>

namespace oxcli {

namespace {

// Gives the C string of positional argument i for the API calls. Arguments are indexed in the
// order their placeholders appear in the usage.
const char* arg(Invocation& in, std::size_t i) { return in.arg(i).c_str(); }

int create(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // The only argument is the pop name.
    return done(in, "pop create", oxadmin_pop_create(in.session.ctx(), arg(in, 0), &rsp), rsp);
}

int remove(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "pop delete", oxadmin_pop_delete(in.session.ctx(), arg(in, 0), &rsp), rsp);
}

int list(Invocation& in) { return namesCommand(in, oxadmin_pop_list, "pop list", "pops"); }

int find(Invocation& in) { return objectsOf(in, oxadmin_pop_find, "pop find"); }

int attach(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // The usage takes the object first, but the API receives the pop name (argument 1) before the
    // object name (argument 0).
    return done(in, "pop attach", oxadmin_pop_attach(in.session.ctx(), arg(in, 1), arg(in, 0), &rsp), rsp);
}

int detach(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "pop detach", oxadmin_pop_detach(in.session.ctx(), arg(in, 0), &rsp), rsp);
}

// The forbidden value is shown as the word that levelValue accepts, and any other level is shown
// in decimal.
std::string level(unsigned int n) { return n == OXADMIN_POP_FORBIDDEN ? "forbidden" : std::to_string(n); }

// "network/netmask: level" lines of the network table (without the any-other entry).
bool networkLines(Invocation& in, std::vector<std::string>& out) {
    // The network table comes from a call separate from oxadmin_pop_get, taking the pop name from
    // argument 0 as show does.
    unsigned int count = 0;
    char** networks = nullptr;
    char** masks = nullptr;
    unsigned int* levels = nullptr;
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok =
        oxadmin_pop_getipauth2(in.session.ctx(), arg(in, 0), &count, &networks, &masks, &levels, &rsp);
    // The networks and masks arrays are turned into count strings each, so the loop can index them
    // by i.
    std::vector<std::string> n = takeStrings(networks, count);
    std::vector<std::string> m = takeStrings(masks, count);
    // The levels guard means a call that returned no levels array adds no lines, whatever count
    // says.
    for (unsigned int i = 0; i < count && levels; ++i) out.push_back(n[i] + "/" + m[i] + ": " + level(levels[i]));
    oxadmin_free(levels);
    // Lines are gathered before the result is checked; finish reports a failed call, and false
    // tells show to stop.
    return finish(in, "pop show", ok, rsp) == kOk;
}

int show(Invocation& in) {
    oxadmin_pop pop = nullptr;
    oxadmin_response rsp = nullptr;
    if (oxadmin_pop_get(in.session.ctx(), arg(in, 0), &pop, &rsp) != OXADMIN_TRUE)
        return finish(in, "pop show", 0, rsp);
    oxadmin_free(rsp);
    Record r;
    r.text("pop", orEmpty(oxadmin_pop_getid(pop)));
    r.text("description", orEmpty(oxadmin_pop_getdescription(pop)));
    r.flag("warning", oxadmin_pop_getwarnmode(pop) == OXADMIN_TRUE);
    r.text("audit level", EKBToken::formatAuditLevel(oxadmin_pop_getauditlevel(pop)).str());
    r.text("qop", orEmpty(oxadmin_pop_getqop(pop)));
    unsigned int days = 0, start = 0, end = 0, reference = 0;
    // Start and end come back in minutes, as setTimeOfDay stores them.
    oxadmin_pop_gettod(pop, &days, &start, &end, &reference);
    // Values read back in the form tod-access and anyothernw take them.
    std::string tod = days == 0 ? std::string("anyday:anytime")
                                : EKBToken::formatTimeOfDay(days, start * 60, end * 60, reference).str();
    for (std::size_t at; (at = tod.find(", ")) != std::string::npos;) tod.erase(at + 1, 1);
    r.text("time of day", tod);
    unsigned int anyOther = 0;
    oxadmin_pop_getanyothernw(pop, &anyOther);
    // Forbidden is printed as a word, and any other level as a number field.
    if (anyOther == OXADMIN_POP_FORBIDDEN)
        r.text("any other network", level(anyOther));
    else
        r.number("any other network", anyOther);
    std::vector<std::string> networks;
    // A failed network read frees the pop and prints nothing, so no partial record appears.
    if (!networkLines(in, networks)) {
        oxadmin_free(pop);
        return kFailed;
    }
    r.list("networks", std::move(networks));
    // Extended attributes are read from the fetched pop with the pop's own list and get functions.
    r.list("attributes", attributeLines(pop, oxadmin_pop_attrlist, oxadmin_pop_attrget));
    oxadmin_free(pop);
    in.out.print(r);
    return kOk;
}

int setDescription(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "pop modify description",
                oxadmin_pop_setdescription(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp), rsp);
}

int setWarning(Invocation& in) {
    unsigned int on = 0;
    // A value that is not yes or no returns kUsage before any server call.
    if (!boolValue(in, in.arg(1), on)) return kUsage;
    oxadmin_response rsp = nullptr;
    return done(in, "pop modify warning", oxadmin_pop_setwarnmode(in.session.ctx(), arg(in, 0), on, &rsp), rsp);
}

int setAuditLevel(Invocation& in) {
    unsigned int mask = 0;
    // The toolkit turns the audit-level text into a bit mask; text it cannot read is reported and
    // nothing is sent.
    if (!EKBToken(arg(in, 1)).asAuditLevel(mask)) {
        in.out.error("not an audit level: " + in.arg(1) + " (none, all, or permit, deny, error, admin)");
        return kUsage;
    }
    oxadmin_response rsp = nullptr;
    return done(in, "pop modify audit-level", oxadmin_pop_setauditlevel(in.session.ctx(), arg(in, 0), mask, &rsp),
                rsp);
}

int setQop(Invocation& in) {
    unsigned int qop = 0;
    if (!EKBToken(arg(in, 1)).asQOP(qop)) {
        in.out.error("not a quality of protection: " + in.arg(1) + " (none, integrity, privacy)");
        return kUsage;
    }
    oxadmin_response rsp = nullptr;
    // The API receives the name formatQOP writes for the parsed value, not the text as typed.
    const std::string name = EKBToken::formatQOP(qop).str();
    return done(in, "pop modify qop", oxadmin_pop_setqop(in.session.ctx(), arg(in, 0), name.c_str(), &rsp), rsp);
}

int setTimeOfDay(Invocation& in) {
    unsigned int days = 0, start = 0, end = 0, reference = 0;
    if (!EKBToken(arg(in, 1)).asTimeOfDay(days, start, end, reference)) {
        in.out.error("not a time-of-day window: " + in.arg(1) +
                     " (days[:hhmm-hhmm[:local|utc]], days anyday, weekday or mon,tue,...)");
        return kUsage;
    }
    oxadmin_response rsp = nullptr;
    // The toolkit gives seconds after midnight, and the API takes minutes; for example, 0800
    // parses to 28800 and is sent as 480.
    return done(in, "pop modify tod-access",
                oxadmin_pop_settod(in.session.ctx(), arg(in, 0), days, start / 60, end / 60, reference, &rsp), rsp);
}

// A level argument: a number or "forbidden".
bool levelValue(Invocation& in, const std::string& text, unsigned int& out) {
    // Text starting with a digit, or empty text, skips the forbidden test and goes straight to the
    // number parse.
    const bool word = !text.empty() && !std::isdigit(static_cast<unsigned char>(text[0]));
    if (word && EKBToken(text.c_str()).partialMatch("forbidden")) {
        out = OXADMIN_POP_FORBIDDEN;
        return true;
    }
    // Text that is neither the forbidden word nor an unsigned number is reported with both
    // accepted forms.
    if (EKBToken(text.c_str()).asUnsignedInt(out)) return true;
    in.out.error("not an authentication level: " + text + " (a number, or forbidden)");
    return false;
}

int setAnyOther(Invocation& in) {
    unsigned int level = 0;
    if (!levelValue(in, in.arg(1), level)) return kUsage;
    oxadmin_response rsp = nullptr;
    return done(in, "pop modify anyothernw", oxadmin_pop_setanyothernw2(in.session.ctx(), arg(in, 0), level, &rsp),
                rsp);
}

int addNetwork(Invocation& in) {
    unsigned int level = 0;
    // Arguments after the pop name are the network (1), the netmask (2) and the level (3); the
    // level is checked before the server is called.
    if (!levelValue(in, in.arg(3), level)) return kUsage;
    oxadmin_response rsp = nullptr;
    return done(in, "pop modify ipauth add",
                oxadmin_pop_setipauth2(in.session.ctx(), arg(in, 0), arg(in, 1), arg(in, 2), level, &rsp), rsp);
}

int removeNetwork(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // The entry is named by network and netmask only, with no level.
    return done(in, "pop modify ipauth remove",
                oxadmin_pop_removeipauth2(in.session.ctx(), arg(in, 0), arg(in, 1), arg(in, 2), &rsp), rsp);
}

int putAttribute(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // Adds the value under the attribute name given in argument 1.
    return done(in, "pop modify set attribute",
                oxadmin_pop_attrput(in.session.ctx(), arg(in, 0), arg(in, 1), arg(in, 2), &rsp), rsp);
}

int deleteAttribute(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // Removes the attribute key with all its values.
    return done(in, "pop modify delete attribute",
                oxadmin_pop_attrdelkey(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp), rsp);
}

int deleteAttributeValue(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // Removes only the value in argument 2. It reports under the same label as the whole-attribute
    // delete.
    return done(in, "pop modify delete attribute",
                oxadmin_pop_attrdelval(in.session.ctx(), arg(in, 0), arg(in, 1), arg(in, 2), &rsp), rsp);
}

// Each row holds the usage, help text, handler and login requirement. The handlers read positional
// arguments in the order of the usage placeholders, so changing a usage means changing the
// handler's indices.
const CommandSpec kPop[] = {
    {"pop create <pop-name>", "Creates a protected object policy with default settings.", create, kNeedsLogin},
    {"pop delete <pop-name>", "Deletes a protected object policy (refused while it is attached).", remove,
     kNeedsLogin},
    {"pop list", "Lists the protected object policies.", list, kNeedsLogin},
    {"pop show <pop-name>", "Shows a protected object policy: every setting, the network table, attributes.", show,
     kNeedsLogin},
    {"pop find <pop-name>", "Lists the objects a protected object policy is attached to.", find, kNeedsLogin},
    {"pop attach <object-name> <pop-name>", "Attaches a protected object policy to an object.", attach,
     kNeedsLogin},
    {"pop detach <object-name>", "Detaches the protected object policy of an object.", detach, kNeedsLogin},
    {"pop modify <pop-name> description <description>", "Sets the description.", setDescription, kNeedsLogin},
    {"pop modify <pop-name> warning <yes|no>",
     "Warning mode: access the policy would refuse is granted, and the refusal is recorded.", setWarning,
     kNeedsLogin},
    {"pop modify <pop-name> audit-level <level>",
     "Sets what is audited: none, all, or a list of permit, deny, error, admin (quoted, comma-separated).",
     setAuditLevel, kNeedsLogin},
    {"pop modify <pop-name> qop <none|integrity|privacy>", "Sets the quality of protection.", setQop, kNeedsLogin},
    {"pop modify <pop-name> tod-access <window>",
     "Sets the time-of-day window: days[:hhmm-hhmm[:local|utc]], e.g. weekday:0800-1800:utc.", setTimeOfDay,
     kNeedsLogin},
    {"pop modify <pop-name> anyothernw <level>",
     "Sets the authentication level required from networks without an entry (a number, or forbidden).",
     setAnyOther, kNeedsLogin},
    {"pop modify <pop-name> ipauth add <network> <netmask> <level>",
     "Adds a network (IPv4 or IPv6) with the authentication level it requires (or forbidden).", addNetwork,
     kNeedsLogin},
    {"pop modify <pop-name> ipauth remove <network> <netmask>", "Removes a network from the table.",
     removeNetwork, kNeedsLogin},
    {"pop modify <pop-name> set attribute <name> <value>", "Adds a value to an extended attribute.", putAttribute,
     kNeedsLogin},
    {"pop modify <pop-name> delete attribute <name>", "Deletes an extended attribute with all its values.",
     deleteAttribute, kNeedsLogin},
    {"pop modify <pop-name> delete attribute <name> <value>", "Deletes one value of an extended attribute.",
     deleteAttributeValue, kNeedsLogin},
};

}  // namespace

// Returns a view of the static table, which lives as long as the program.
std::span<const CommandSpec> popCommands() { return kPop; }

}  // namespace oxcli

// rule create | delete | list | show | modify (text, description, fail reason). A rule text is one
// argument: quote it, or read it from a file with -file.
#include "cli.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace oxcli {

namespace {

// The rule text: the -file option's contents when given, else the argument at index i.
bool ruleText(Invocation& in, std::size_t i, std::string& out) {
    // When -file is given, its contents are used and argument i is not read at all.
    const std::string* file = in.option("file");
    if (!file) {
        // Without -file, a usage that has no text argument is reported here instead of reading
        // past the arguments.
        if (i >= in.values.size()) {
            in.out.error("no rule text: give it as an argument or with -file");
            return false;
        }
        out = in.arg(i);
        return true;
    }
    // Binary mode keeps the bytes as they are in the file. The whole file is copied through rdbuf,
    // so an empty file gives an empty text.
    std::ifstream f(*file, std::ios::binary);
    if (!f) {
        in.out.error("cannot read the rule file " + *file + ": " + std::strerror(errno));
        return false;
    }
    std::ostringstream text;
    text << f.rdbuf();
    out = text.str();
    return true;
}

// An absent option yields a null pointer, which the rule API calls receive in place of the
// description or reason.
const char* optionText(Invocation& in, const char* name) {
    const std::string* v = in.option(name);
    return v ? v->c_str() : nullptr;
}

int create(Invocation& in) {
    std::string text;
    // The text is argument 1, after the rule name; ruleText reads it from -file instead when that
    // option is given.
    if (!ruleText(in, 1, text)) return kUsage;
    oxadmin_response rsp = nullptr;
    return done(in, "rule create",
                oxadmin_authzrule_create(in.session.ctx(), in.arg(0).c_str(), optionText(in, "description"),
                                         text.c_str(), optionText(in, "reason"), &rsp),
                rsp);
}

int remove(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "rule delete", oxadmin_authzrule_delete(in.session.ctx(), in.arg(0).c_str(), &rsp), rsp);
}

int list(Invocation& in) { return namesCommand(in, oxadmin_authzrule_list, "rule list", "rules"); }

// Lists the protected objects that carry the named rule.
int find(Invocation& in) { return objectsOf(in, oxadmin_protobj_listbyauthzrule, "rule find"); }

int show(Invocation& in) {
    oxadmin_authzrule rule = nullptr;
    oxadmin_response rsp = nullptr;
    if (oxadmin_authzrule_get(in.session.ctx(), in.arg(0).c_str(), &rule, &rsp) != OXADMIN_TRUE)
        return finish(in, "rule show", 0, rsp);
    oxadmin_free(rsp);
    Record r;
    r.text("rule", orEmpty(oxadmin_authzrule_getid(rule)));
    r.text("description", orEmpty(oxadmin_authzrule_getdescription(rule)));
    r.text("text", orEmpty(oxadmin_authzrule_getruletext(rule)));
    r.text("fail reason", orEmpty(oxadmin_authzrule_getfailreason(rule)));
    // The rule is freed only after all four fields have been read into the record.
    oxadmin_free(rule);
    in.out.print(r);
    return kOk;
}

int setText(Invocation& in) {
    std::string text;
    if (!ruleText(in, 1, text)) return kUsage;
    oxadmin_response rsp = nullptr;
    return done(in, "rule modify text",
                oxadmin_authzrule_setruletext(in.session.ctx(), in.arg(0).c_str(), text.c_str(), &rsp), rsp);
}

int setDescription(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "rule modify description",
                oxadmin_authzrule_setdescription(in.session.ctx(), in.arg(0).c_str(), in.arg(1).c_str(), &rsp), rsp);
}

int setReason(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "rule modify reason",
                oxadmin_authzrule_setfailreason(in.session.ctx(), in.arg(0).c_str(), in.arg(1).c_str(), &rsp), rsp);
}

// Two create rows and two "modify text" rows share a handler, and ruleText decides whether the
// text comes from the argument or from -file.
const CommandSpec kRule[] = {
    {"rule create [-description <description>] [-reason <reason>] <rule-name> <rule-text>",
     "Creates an authorization rule; the server refuses a text that does not parse and says where.\n"
     "-reason is the reason reported when the rule refuses access.",
     create, kNeedsLogin},
    {"rule create [-description <description>] [-reason <reason>] [-file <file>] <rule-name>",
     "Creates an authorization rule whose text is the contents of a file.", create, kNeedsLogin},
    {"rule delete <rule-name>", "Deletes an authorization rule (refused while it is attached).", remove,
     kNeedsLogin},
    {"rule list", "Lists the authorization rules.", list, kNeedsLogin},
    {"rule find <rule-name>", "Lists the objects an authorization rule is attached to.", find, kNeedsLogin},
    {"rule show <rule-name>", "Shows an authorization rule.", show, kNeedsLogin},
    {"rule modify <rule-name> text <rule-text>", "Replaces a rule's text (it must parse).", setText, kNeedsLogin},
    {"rule modify [-file <file>] <rule-name> text", "Replaces a rule's text with the contents of a file.", setText,
     kNeedsLogin},
    {"rule modify <rule-name> description <description>", "Sets a rule's description.", setDescription,
     kNeedsLogin},
    {"rule modify <rule-name> reason <reason>", "Sets the reason reported when the rule refuses access.",
     setReason, kNeedsLogin},
};

}  // namespace

// Returns a view of the static table, which lives as long as the program.
std::span<const CommandSpec> ruleCommands() { return kRule; }

}  // namespace oxcli

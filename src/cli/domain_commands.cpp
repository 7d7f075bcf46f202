// domain create | delete | list | show | modify description
#include "cli.h"

namespace oxcli {

namespace {

// Passes the three positional arguments in order (domain, admin id, password), and a null
// description when -description is absent; done turns the library result and the response into the
// exit code.
int create(Invocation& in) {
    const std::string* description = in.option("description");
    oxadmin_response rsp = nullptr;
    return done(in, "domain create",
                oxadmin_domain_create(in.session.ctx(), in.arg(0).c_str(), in.arg(1).c_str(), in.arg(2).c_str(),
                                      description ? description->c_str() : nullptr, &rsp),
                rsp);
}

// The -registry flag is sent to the library as 1 when present and 0 otherwise.
int remove(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "domain delete",
                oxadmin_domain_delete(in.session.ctx(), in.arg(0).c_str(), in.hasOption("registry") ? 1u : 0u, &rsp),
                rsp);
}

int list(Invocation& in) { return namesCommand(in, oxadmin_domain_list, "domain list", "domains"); }

int show(Invocation& in) {
    oxadmin_domain d = nullptr;
    oxadmin_response rsp = nullptr;
    // On failure finish gets a zero result together with the response, and no record is printed.
    if (oxadmin_domain_get(in.session.ctx(), in.arg(0).c_str(), &d, &rsp) != OXADMIN_TRUE)
        return finish(in, "domain show", 0, rsp);
    // On success only the response is released here, because d is still needed to fill the record.
    oxadmin_free(rsp);
    Record r;
    r.text("domain", orEmpty(oxadmin_domain_getid(d)));
    r.text("description", orEmpty(oxadmin_domain_getdescription(d)));
    in.out.print(r);
    // d is freed only after printing, so the strings read from it are used while it is still
    // allocated.
    oxadmin_free(d);
    return kOk;
}

int setDescription(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "domain modify description",
                oxadmin_domain_setdescription(in.session.ctx(), in.arg(0).c_str(), in.arg(1).c_str(), &rsp), rsp);
}

// The usage lines name the positional arguments in the order the handlers read them with arg(0),
// arg(1) and arg(2).
const CommandSpec kDomain[] = {
    {"domain create [-description <description>] <domain> <admin-id> <password>",
     "Creates a secure domain with its first administrator, who logs in with -d <domain>.\n"
     "Domains are managed by the administrators of the management domain only.",
     create, kNeedsLogin, 2},
    {"domain delete [-registry] <domain>",
     "Deletes a secure domain. -registry also removes its registry data (its users and groups);\n"
     "without it the server keeps them aside.",
     remove, kNeedsLogin},
    {"domain list", "Lists the secure domains.", list, kNeedsLogin},
    {"domain show <domain>", "Shows a domain's name and description.", show, kNeedsLogin},
    {"domain modify <domain> description <description>", "Sets a domain's description.", setDescription,
     kNeedsLogin},
};

}  // namespace

// Returns a span over the static table, so it stays valid for the whole run.
std::span<const CommandSpec> domainCommands() { return kDomain; }

}  // namespace oxcli

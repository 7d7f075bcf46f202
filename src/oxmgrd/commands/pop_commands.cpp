// The protected object policy family: create, delete, list and read POPs, replace their settings
// with a record read before (guarded by its revision), attach them to protected objects, and their
// extended attributes. Records are scoped by the POP's name exactly as the request sent it.
//
// The IP table is kept once, with IPv4 and IPv6 networks as texts; the IPv4-only form of the
// record is derived from it at every read, so the two forms cannot disagree.
#include "oxmgrd/commands/authz_commands.h"
#include "oxmgrd/commands/command_request.h"
#include "runtime/net/address.h"
#include "runtime/svc/statuses.h"
#include "wire/directory_names.h"
#include "wire/pop_record.h"

namespace oxmgrd {

namespace {

using oxpop::IpTable;
using oxpop::kAuditLevel;
using oxpop::kDayAccess;
using oxpop::kDescription;
using oxpop::kEndAccess;
using oxpop::kForbidden;
using oxpop::kIPv4Table;
using oxpop::kMaxAuditLevel;
using oxpop::kMaxDays;
using oxpop::kMaxQop;
using oxpop::kMaxTimeReference;
using oxpop::kQop;
using oxpop::kStartAccess;
using oxpop::kTextTable;
using oxpop::kTimeReference;
using oxpop::kWarnMode;

// Start and end of the access window are held in seconds, so the top value for either is the last
// minute of the day in seconds; RecordReader also requires both to be whole minutes.
constexpr std::uint32_t kLastMinuteSeconds = oxpop::kLastMinute * 60;  // 23:59
// Caps the networks a record may list besides the any-other entry, so a table count runs from 1 to
// kMaxNetworks + 1.
constexpr std::size_t kMaxNetworks = 1024;
// Written as both network and mask of entry 0 in the text table, the entry that stands for every
// network not listed.
constexpr const char* kAnyNetwork = "0.0.0.0";

// Covers every field name describePop writes into a record, including the extended attribute names
// and the revision, so these names are kept apart from the POP's extended attributes.
constexpr const char* kReserved[] = {
    oxattr::kPopId, kDescription, kWarnMode, kAuditLevel, kQop, kDayAccess, kStartAccess, kEndAccess,
    kTimeReference, kTextTable.count, kTextTable.network, kTextTable.netmask, kTextTable.level, kIPv4Table.count,
    kIPv4Table.network, kIPv4Table.netmask, kIPv4Table.level, oxattr::kExtAttrNames, oxattr::kRevision};

// Ties the shared attribute handlers to POPs: their owner kind, the request field that names the
// POP, the status for an unknown POP, and a lookup from name to stored id.
constexpr AttributeFamily kAttributes{
    AttributeOwner::Pop, oxattr::kPopId, oxstatus::kPopUnknown, kReserved,
    [](Store& store, const std::string& name) -> std::optional<std::int64_t> {
        std::optional<Pop> pop = store.findPop(name);
        return pop ? std::optional<std::int64_t>(pop->id) : std::nullopt;
    }};

// The name is checked for validity before any store lookup, so an invalid name answers
// kNameInvalid and never kPopUnknown; either failure leaves its status in the reply and returns
// nullopt.
std::optional<Pop> targetPop(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = textOf(request, oxattr::kPopId);
    if (!oxwire::isValidDirectoryName(name)) {
        reply.addMsg(oxstatus::kNameInvalid);
        return std::nullopt;
    }
    std::optional<Pop> pop = ctx.store.findPop(name);
    if (!pop) reply.addMsg(oxstatus::kPopUnknown);
    return pop;
}

// A false result from addPop is read as the name being taken and answered with kPopExists.
void create(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = textOf(request, oxattr::kPopId);
    if (!oxwire::isValidDirectoryName(name)) return reply.addMsg(oxstatus::kNameInvalid);
    if (!ctx.store.addPop(name)) reply.addMsg(oxstatus::kPopExists);
}

// Deletion is refused while any protected object still has this POP attached, so no object is left
// pointing at a POP that is gone.
void remove(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<Pop> pop = targetPop(ctx, request, reply);
    if (!pop) return;
    if (!ctx.store.objectsWith(PolicyKind::Pop, pop->id).empty()) return reply.addMsg(oxstatus::kPopAttached);
    ctx.store.deletePop(pop->id);
}

void list(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    addTexts(reply.payload(), oxattr::kPopId, ctx.store.listPops());
}

// Answers with the names of the objects that have this POP attached, under the objectid field.
void find(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (std::optional<Pop> pop = targetPop(ctx, request, reply))
        addTexts(reply.payload(), oxattr::kObjectId, ctx.store.objectsWith(PolicyKind::Pop, pop->id));
}

// The scope is the popid text exactly as the request sent it, so the reply's fields sit under the
// same scope the client used to ask.
void show(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<Pop> pop = targetPop(ctx, request, reply);
    if (!pop) return;
    const std::string scope = textOf(request, oxattr::kPopId);
    describePop(ctx.store, *pop, reply.payload(), scope.c_str());
}

// Reads the settings of a record into a POP; the first problem found, or empty when there is none.
class RecordReader {
public:
    // Holds a reference to the request record and the scope text, so both must outlive the reader;
    // modify uses it only within one expression.
    RecordReader(const RVObject& record, const char* scope) : record_(record), scope_(scope) {}

    // Fields are read in a fixed order (description, warn mode, the integer limits, the window
    // checks, then the IP table) and the first failure returns its text; the POP may be partly
    // filled by then, which modify discards.
    std::string read(Pop& pop) {
        std::string description;
        if (!single(kDescription, RVObject::Kind::String)) return missing(kDescription, "a text");
        description = record_.getStringValue(kDescription, 0, scope_).str();
        if (!description.empty() && !oxwire::isValidDirectoryName(description))
            return std::string(kDescription) + " is not a valid description";
        pop.description = std::move(description);
        if (!single(kWarnMode, RVObject::Kind::Boolean)) return missing(kWarnMode, "a boolean");
        pop.warnMode = record_.booleanValue(kWarnMode, 0, scope_);

        struct Limit {
            const char* name;
            std::uint32_t max;
            std::uint32_t* into;
        } limits[] = {
            {kAuditLevel, kMaxAuditLevel, &pop.auditLevel},       {kQop, kMaxQop, &pop.qop},
            {kDayAccess, kMaxDays, &pop.dayAccess},               {kStartAccess, kLastMinuteSeconds, &pop.startAccess},
            {kEndAccess, kLastMinuteSeconds, &pop.endAccess},     {kTimeReference, kMaxTimeReference, &pop.timeReference},
        };
        // Each limit must be exactly one integer no greater than its max; the value is stored
        // before the comparison, so a refused value is already in the POP.
        for (const Limit& l : limits) {
            if (!single(l.name, RVObject::Kind::Integer)) return missing(l.name, "an integer");
            *l.into = record_.integerValue(l.name, 0, scope_);
            if (*l.into > l.max) return std::string(l.name) + " is above " + std::to_string(l.max);
        }
        // Example: start 3600 and end 7200 pass; start 3630 fails the whole-minute check.
        if (pop.startAccess % 60 || pop.endAccess % 60) return "the access window must be in whole minutes";
        // The order check applies only when dayAccess is non-zero: start 7200 with end 3600 is
        // refused then but accepted when dayAccess is 0.
        if (pop.dayAccess != 0 && pop.endAccess < pop.startAccess) return "the access window ends before it starts";
        return readTable(pop);
    }

private:
    // True only when the field holds exactly one value under the scope and its kind is known and
    // equals want.
    bool single(const char* name, RVObject::Kind want) const {
        RVObject::Kind kind{};
        return record_.length(name, scope_) == 1 && record_.kind(name, kind, scope_) && kind == want;
    }
    static std::string missing(const char* name, const char* what) {
        return std::string(name) + " is missing or not " + what;
    }

    std::string readTable(Pop& pop) {
        if (!single(kTextTable.count, RVObject::Kind::Integer)) return missing(kTextTable.count, "an integer");
        // Entry 0 is always the any-other network, so n counts it too: n = 3 means entry 0 plus
        // two listed networks.
        const std::size_t n = record_.integerValue(kTextTable.count, 0, scope_);
        if (n < 1 || n > kMaxNetworks + 1)
            return std::string(kTextTable.count) + " must be 1 to " + std::to_string(kMaxNetworks + 1);
        RVObject::Kind kinds[3]{};
        // All three columns must hold exactly n values, networks and masks as strings and levels
        // as integers, before any entry is read.
        if (record_.length(kTextTable.network, scope_) != n || record_.length(kTextTable.netmask, scope_) != n ||
            record_.length(kTextTable.level, scope_) != n || !record_.kind(kTextTable.network, kinds[0], scope_) ||
            !record_.kind(kTextTable.netmask, kinds[1], scope_) || !record_.kind(kTextTable.level, kinds[2], scope_) ||
            kinds[0] != RVObject::Kind::String || kinds[1] != RVObject::Kind::String ||
            kinds[2] != RVObject::Kind::Integer)
            return std::string("the IP table does not hold ") + kTextTable.count + " entries of the right kinds";

        // Networks accepted so far, so each new one is compared with all earlier ones and a repeat
        // is refused whatever the mask or host bits say.
        std::vector<OXNetwork> seen;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string at = "IP entry " + std::to_string(i) + ": ";
            const std::string networkText = record_.getStringValue(kTextTable.network, i, scope_).str();
            const std::string maskText = record_.getStringValue(kTextTable.netmask, i, scope_).str();
            const std::uint32_t level = record_.integerValue(kTextTable.level, i, scope_);
            if (level > kForbidden) return at + "the level is above " + std::to_string(kForbidden);
            const OXAddress network(networkText.c_str()), mask(maskText.c_str());
            // Entry 0 accepts an empty or all-zero network and mask; its level alone is kept, as
            // anyOtherLevel.
            if (i == 0) {
                // Every other network: only its level is the record's to set.
                if ((!networkText.empty() && !network.isZero()) || (!maskText.empty() && !mask.isZero()))
                    return at + "the entry for any other network must have network and mask 0";
                pop.anyOtherLevel = level;
                continue;
            }
            if (!network.valid()) return at + "the network is not an IPv4 or IPv6 address";
            if (!mask.valid()) return at + "the mask is not an IPv4 or IPv6 address";
            // Mixing an IPv4 network with an IPv6 mask, or the reverse, is refused before the mask
            // shape is checked.
            if (network.family() != mask.family()) return at + "the network and the mask are of different families";
            if (!isPrefixMask(mask)) return at + "the mask must be a non-zero run of leading one bits";
            OXNetwork net(network, mask);
            for (const OXNetwork& other : seen)
                if (net.isSameNetwork(other)) return at + "the network is listed twice";
            seen.push_back(net);
            pop.networks.push_back({net.maskedAddress().text(), maskText, level});
        }
        return {};
    }

    // A mask of leading one bits, at least one of them (the zero mask is entry 0's).
    static bool isPrefixMask(const OXAddress& mask) {
        bool zeros = false, ones = false;
        for (std::size_t i = 0; i < mask.size(); ++i) {
            for (int bit = 7; bit >= 0; --bit) {
                const bool one = (mask.bytes()[i] >> bit) & 1;
                if (one && zeros) return false;
                zeros = zeros || !one;
                ones = ones || one;
            }
        }
        return ones;
    }

    const RVObject& record_;
    const char* scope_;
};

// The record is read under the scope named by the request's popid; its IPv4-only table and
// extended attributes are not read (the one is derived, the others have commands of their own).
void modify(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<Pop> stored = targetPop(ctx, request, reply);
    if (!stored) return;
    const std::string scopeName = textOf(request, oxattr::kPopId);
    const char* scope = scopeName.c_str();
    RVObject::Kind kind{};
    // The revision must be a single integer under the POP's scope equal to the stored one; a
    // missing, extra or stale revision answers kRecordChanged and nothing is read.
    if (request.length(oxattr::kRevision, scope) != 1 || !request.kind(oxattr::kRevision, kind, scope) ||
        kind != RVObject::Kind::Integer || request.integerValue(oxattr::kRevision, 0, scope) != stored->revision)
        return reply.addMsg(oxstatus::kRecordChanged);
    // A fresh POP carries only the stored id, so every setting comes from the record and none
    // survives from the stored POP.
    Pop pop;
    pop.id = stored->id;
    const std::string problem = RecordReader(request, scope).read(pop);
    // On any problem the refusal carries the reader's text and replacePop is never reached, so the
    // stored POP stays as it was.
    if (!problem.empty()) return refuse(reply, oxstatus::kPopValueInvalid, problem);
    ctx.store.replacePop(pop);
}

void attach(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    // The object is checked first; when it fails, the POP is not looked up and the reply holds
    // only the object's failure.
    std::optional<ProtectedObject> object = attachableObject(ctx, request, oxattr::kObjectId, reply);
    if (!object) return;
    if (std::optional<Pop> pop = targetPop(ctx, request, reply))
        ctx.store.attachPolicy(object->id, PolicyKind::Pop, pop->id);
}

void detach(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    // Detaching clears the object's POP reference without naming or looking up any POP.
    if (std::optional<ProtectedObject> object = attachableObject(ctx, request, oxattr::kObjectId, reply))
        ctx.store.attachPolicy(object->id, PolicyKind::Pop, std::nullopt);
}

using attributes::handler;

// Attribute commands reuse the shared handlers, each instantiated with kAttributes so they act on
// POPs.
constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kPopCreate, create),
    catalogued(oxcmd::kPopDelete, remove),
    catalogued(oxcmd::kPopList, list),
    catalogued(oxcmd::kPopAttach, attach),
    catalogued(oxcmd::kPopDetach, detach),
    catalogued(oxcmd::kPopFind, find),
    catalogued(oxcmd::kPopModify, modify),
    catalogued(oxcmd::kPopShow, show),
    catalogued(oxcmd::kPopModSetAttr, handler<kAttributes, attributes::set>),
    catalogued(oxcmd::kPopModDelAttr, handler<kAttributes, attributes::remove>),
    catalogued(oxcmd::kPopModDelAttrval, handler<kAttributes, attributes::removeValue>),
    catalogued(oxcmd::kPopShowAttr, handler<kAttributes, attributes::show>),
    catalogued(oxcmd::kPopListAttr, handler<kAttributes, attributes::list>),
    catalogued(oxcmd::kPopShowAttrs, handler<kAttributes, attributes::showAll>),
};

}  // namespace

// Writes the record read by modify, the text table and its derived IPv4 table, the extended
// attributes and the revision that a later modify must send back.
void describePop(Store& store, const Pop& pop, RVObject& out, const char* scope) {
    out.addStringValue(oxattr::kPopId, pop.name.c_str(), scope);
    out.addStringValue(kDescription, pop.description.c_str(), scope);
    out.addBooleanValue(kWarnMode, pop.warnMode, scope);
    out.addIntegerValue(kAuditLevel, pop.auditLevel, scope);
    out.addIntegerValue(kQop, pop.qop, scope);
    out.addIntegerValue(kDayAccess, pop.dayAccess, scope);
    out.addIntegerValue(kStartAccess, pop.startAccess, scope);
    out.addIntegerValue(kEndAccess, pop.endAccess, scope);
    out.addIntegerValue(kTimeReference, pop.timeReference, scope);

    // The count includes entry 0: a POP with two listed networks reports 3.
    out.addIntegerValue(kTextTable.count, static_cast<std::uint32_t>(pop.networks.size() + 1), scope);
    out.addStringValue(kTextTable.network, kAnyNetwork, scope);
    out.addStringValue(kTextTable.netmask, kAnyNetwork, scope);
    out.addIntegerValue(kTextTable.level, pop.anyOtherLevel, scope);
    for (const PopNetwork& n : pop.networks) {
        out.addStringValue(kTextTable.network, n.network.c_str(), scope);
        out.addStringValue(kTextTable.netmask, n.mask.c_str(), scope);
        out.addIntegerValue(kTextTable.level, n.level, scope);
    }

    // Starts at 1 for entry 0, written as integer network and mask 0 with the any-other level.
    std::uint32_t ipv4 = 1;
    out.addIntegerValue(kIPv4Table.network, 0, scope);
    out.addIntegerValue(kIPv4Table.netmask, 0, scope);
    out.addIntegerValue(kIPv4Table.level, pop.anyOtherLevel, scope);
    for (const PopNetwork& n : pop.networks) {
        const OXAddress network(n.network.c_str()), mask(n.mask.c_str());
        // IPv6 networks are skipped, so with one IPv4 and one IPv6 network the text table reports
        // 3 entries and the IPv4 table reports 2.
        if (network.family() != OXAddress::kIPv4) continue;
        out.addIntegerValue(kIPv4Table.network, network.ipv4Value(), scope);
        out.addIntegerValue(kIPv4Table.netmask, mask.ipv4Value(), scope);
        out.addIntegerValue(kIPv4Table.level, n.level, scope);
        ++ipv4;
    }
    // The count is written after its entries because it is known only once the IPv6 networks have
    // been skipped.
    out.addIntegerValue(kIPv4Table.count, ipv4, scope);

    describeAttributes(store, AttributeOwner::Pop, pop.id, out, scope);
    // The revision is narrowed to 32 bits for the reply, and modify compares what comes back
    // against the stored value.
    out.addIntegerValue(oxattr::kRevision, static_cast<std::uint32_t>(pop.revision), scope);
}

std::span<const CommandSpec> popCommands() { return kCommands; }

}  // namespace oxmgrd

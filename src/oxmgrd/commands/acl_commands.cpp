// The ACL family: create, delete, list and read ACLs, replace their description and entries with
// a record read before (guarded by its revision), attach them to protected objects, and their
// extended attributes. Records are scoped by the ACL's name exactly as the request sent it.
#include "oxmgrd/commands/authz_commands.h"
#include "oxmgrd/commands/command_request.h"
#include "policy/permission_string.h"
#include "runtime/svc/statuses.h"
#include "wire/acl_record.h"
#include "wire/directory_names.h"

#include <set>
#include <utility>

namespace oxmgrd {

using namespace oxpolicy;  // the decision engine and its names

namespace {

using oxacl::kDescription;
using oxacl::kEntryActions;
using oxacl::kEntryCount;
using oxacl::kEntryId;
using oxacl::kEntryType;

// More entries than any ACL needs; bounds the work one aclSet can ask for.
constexpr std::size_t kMaxEntries = 4096;

// The names describeAcl writes into an ACL's own record, plus the extended attribute name list,
// handed to the attribute family below.
constexpr const char* kReserved[] = {oxattr::kAclId, kDescription, kEntryCount, kEntryType, kEntryId,
                                     kEntryActions, oxattr::kExtAttrNames, oxattr::kRevision};

// Binds the generic extended-attribute handlers to ACLs: the owner kind, the request attribute
// naming the ACL, the status for an unknown one, the reserved names, and a lookup from name to ACL
// id (nullopt when there is none).
constexpr AttributeFamily kAttributes{
    AttributeOwner::Acl, oxattr::kAclId, oxstatus::kAclUnknown, kReserved,
    [](Store& store, const std::string& name) -> std::optional<std::int64_t> {
        std::optional<Acl> acl = store.findAcl(name);
        return acl ? std::optional<std::int64_t>(acl->id) : std::nullopt;
    }};

bool isValidOptionalText(const std::string& text) { return text.empty() || oxwire::isValidDirectoryName(text); }

// The ACL the request names, or nullopt with the refusal in the reply.
std::optional<Acl> targetAcl(CommandContext& ctx, const RVObject& request, const char* attribute,
                             NamesResponse& reply) {
    // An invalid name is refused with kNameInvalid before the store is read; a valid name with no
    // ACL is refused with kAclUnknown. Callers only return on nullopt, because the message is
    // already in the reply.
    const std::string name = textOf(request, attribute);
    if (!oxwire::isValidDirectoryName(name)) {
        reply.addMsg(oxstatus::kNameInvalid);
        return std::nullopt;
    }
    std::optional<Acl> acl = ctx.store.findAcl(name);
    if (!acl) reply.addMsg(oxstatus::kAclUnknown);
    return acl;
}

void create(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = textOf(request, oxattr::kAclId);
    if (!oxwire::isValidDirectoryName(name)) return reply.addMsg(oxstatus::kNameInvalid);
    // The name is checked first; addAcl fails on a name already in use, and that becomes
    // kAclExists.
    if (!ctx.store.addAcl(name)) reply.addMsg(oxstatus::kAclExists);
}

void remove(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<Acl> acl = targetAcl(ctx, request, oxattr::kAclId, reply);
    if (!acl) return;
    // An ACL attached to any protected object cannot be deleted until it has been detached
    // everywhere.
    if (!ctx.store.objectsWith(PolicyKind::Acl, acl->id).empty()) return reply.addMsg(oxstatus::kAclAttached);
    ctx.store.deleteAcl(acl->id);
}

void list(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    addTexts(reply.payload(), oxattr::kAclId, ctx.store.listAcls());
}

void find(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    // Replies with the names of the protected objects this ACL is attached to; for an unknown ACL
    // the reply holds only the refusal.
    if (std::optional<Acl> acl = targetAcl(ctx, request, oxattr::kAclId, reply))
        addTexts(reply.payload(), oxattr::kObjId, ctx.store.objectsWith(PolicyKind::Acl, acl->id));
}

void show(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<Acl> acl = targetAcl(ctx, request, oxattr::kAclId, reply);
    if (!acl) return;
    // The scope is the request's own text and not acl->name, so the sender finds the reply's
    // attributes under the scope it asked with.
    const std::string scope = textOf(request, oxattr::kAclId);
    describeAcl(ctx.store, *acl, reply.payload(), scope.c_str());
}

// The record's revision is the stored one: nobody wrote the record since the sender read it.
bool sameRevision(const RVObject& record, const char* scope, std::int64_t stored) {
    RVObject::Kind kind{};
    // Holds only if the record has exactly one revision, of integer kind, equal to the stored one;
    // a record with no revision fails and becomes kRecordChanged.
    return record.length(oxattr::kRevision, scope) == 1 && record.kind(oxattr::kRevision, kind, scope) &&
           kind == RVObject::Kind::Integer && record.integerValue(oxattr::kRevision, 0, scope) == stored;
}

// The actions a permission string grants, or nullopt with the refusal (naming entry n).
std::optional<std::vector<std::int64_t>> grantsOf(Store& store, const std::string& permissions, std::size_t n,
                                                  NamesResponse& reply) {
    // Prefixes every refusal with the 1-based entry number: n = 2 gives "entry 2: ".
    const std::string entry = "entry " + std::to_string(n) + ": ";
    std::string why;
    std::optional<std::vector<PermissionSegment>> segments = parsePermissions(permissions, &why);
    if (!segments) {
        refuse(reply, oxstatus::kPermissionInvalid, entry + why);
        return std::nullopt;
    }
    std::vector<std::int64_t> grants;
    for (const PermissionSegment& s : *segments) {
        // A segment without letters grants nothing, and its group name is not even looked up.
        if (s.letters.empty()) continue;
        std::optional<std::int64_t> group = store.findActionGroup(s.group);
        if (!group) {
            refuse(reply, oxstatus::kPermissionInvalid, entry + "there is no action group \"" + s.group + "\"");
            return std::nullopt;
        }
        for (char letter : s.letters) {
            // Each letter is looked up as a one-character action name within its group: a segment
            // for group g with letters "rw" adds two action ids.
            std::optional<std::int64_t> action = store.findAction(*group, std::string(1, letter));
            if (!action) {
                refuse(reply, oxstatus::kPermissionInvalid,
                       entry + "the action group \"" + s.group + "\" has no action \"" + letter + "\"");
                return std::nullopt;
            }
            grants.push_back(*action);
        }
    }
    return grants;
}

// The entries of the record, checked; nullopt with the refusal in the reply.
std::optional<std::vector<AclEntry>> readEntries(Store& store, const RVObject& record, const char* scope,
                                                 NamesResponse& reply) {
    const std::size_t n = record.length(kEntryType, scope);
    // The entry count is 0 when the record has none, so a record with no count and no entry arrays
    // passes as zero entries. Otherwise the count and all three arrays must have the same length
    // as the type array.
    const std::uint32_t count = record.length(kEntryCount, scope) ? record.integerValue(kEntryCount, 0, scope) : 0;
    RVObject::Kind type{}, id{}, actions{};
    if (count != n || record.length(kEntryId, scope) != n || record.length(kEntryActions, scope) != n) {
        refuse(reply, oxstatus::kAclEntriesInvalid, "the entry count and the entry arrays disagree");
        return std::nullopt;
    }
    if (n > kMaxEntries) {
        refuse(reply, oxstatus::kAclEntriesInvalid, "more than " + std::to_string(kMaxEntries) + " entries");
        return std::nullopt;
    }
    // Kinds are checked only when there are entries, because empty arrays have no kind to check.
    if (n > 0 && (!record.kind(kEntryType, type, scope) || type != RVObject::Kind::Integer ||
                  !record.kind(kEntryId, id, scope) || id != RVObject::Kind::String ||
                  !record.kind(kEntryActions, actions, scope) || actions != RVObject::Kind::String)) {
        refuse(reply, oxstatus::kAclEntriesInvalid, "an entry array holds values of the wrong kind");
        return std::nullopt;
    }
    std::vector<AclEntry> entries;
    // Indexed by e.type itself, one flag for each of the two subjectless types; each may appear at
    // most once.
    bool seen[2] = {false, false};  // unauthenticated, any-other
    // Keyed by type and store id together, so a user and a group that share a numeric id do not
    // collide.
    std::set<std::pair<std::uint32_t, std::int64_t>> subjects;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string at = "entry " + std::to_string(i + 1) + ": ";
        AclEntry e;
        e.type = record.integerValue(kEntryType, i, scope);
        const std::string entryId = record.getStringValue(kEntryId, i, scope).str();
        e.permissions = record.getStringValue(kEntryActions, i, scope).str();
        if (e.type == kEntryUnauthenticated || e.type == kEntryAnyOther) {
            if (!entryId.empty()) {
                refuse(reply, oxstatus::kAclEntriesInvalid, at + "an unauthenticated or any-other entry names no one");
                return std::nullopt;
            }
            // std::exchange returns the earlier flag, so true means this type was already seen.
            if (std::exchange(seen[e.type], true)) {
                refuse(reply, oxstatus::kAclEntriesInvalid, at + "a second unauthenticated or any-other entry");
                return std::nullopt;
            }
        } else if (e.type == kEntryUser || e.type == kEntryGroup) {
            const bool user = e.type == kEntryUser;
            std::optional<std::int64_t> ref;
            // A name that is not a valid directory name is never looked up and is refused like an
            // unknown user or group.
            if (oxwire::isValidDirectoryName(entryId)) {
                if (user) {
                    if (std::optional<Principal> p = store.findPrincipal(entryId)) ref = p->id;
                } else {
                    ref = store.findGroup(entryId);
                }
            }
            if (!ref) {
                refuse(reply, user ? oxstatus::kUserUnknown : oxstatus::kGroupUnknown, at + entryId);
                return std::nullopt;
            }
            if (!subjects.emplace(e.type, *ref).second) {
                refuse(reply, oxstatus::kAclEntriesInvalid,
                       at + "a second entry for the " + (user ? "user " : "group ") + entryId);
                return std::nullopt;
            }
            e.subjectRef = *ref;
        } else {
            refuse(reply, oxstatus::kAclEntriesInvalid, at + "type " + std::to_string(e.type) + " is not one of 0 to 3");
            return std::nullopt;
        }
        // Grants are resolved entry by entry; the first permission string that fails rejects the
        // whole set.
        std::optional<std::vector<std::int64_t>> grants = grantsOf(store, e.permissions, i + 1, reply);
        if (!grants) return std::nullopt;
        e.grants = std::move(*grants);
        entries.push_back(std::move(e));
    }
    return entries;
}

// The record is read under the scope named by the request's aclid. Its extended attributes are
// left alone: they have commands of their own.
void set(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    // Checks the target, the revision, the description and the entries in that order; any refusal
    // returns before replaceAcl, so nothing is written.
    std::optional<Acl> acl = targetAcl(ctx, request, oxattr::kAclId, reply);
    if (!acl) return;
    const std::string scopeName = textOf(request, oxattr::kAclId);
    const char* scope = scopeName.c_str();
    if (!sameRevision(request, scope, acl->revision)) return reply.addMsg(oxstatus::kRecordChanged);
    const std::string description = request.getStringValue(kDescription, 0, scope).str();
    if (!isValidOptionalText(description)) return reply.addMsg(oxstatus::kInvalidArgument);
    std::optional<std::vector<AclEntry>> entries = readEntries(ctx.store, request, scope, reply);
    if (!entries) return;
    ctx.store.replaceAcl(acl->id, description, *entries);
}

void attach(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    // attachableObject adds its own refusal; the ACL comes from kAclName, not from kAclId.
    std::optional<ProtectedObject> object = attachableObject(ctx, request, oxattr::kObjId, reply);
    if (!object) return;
    if (std::optional<Acl> acl = targetAcl(ctx, request, oxattr::kAclName, reply))
        ctx.store.attachPolicy(object->id, PolicyKind::Acl, acl->id);
}

// Detaching from an object without an ACL succeeds.
void detach(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (std::optional<ProtectedObject> object = attachableObject(ctx, request, oxattr::kObjId, reply))
        ctx.store.attachPolicy(object->id, PolicyKind::Acl, std::nullopt);
}

using attributes::handler;

// Maps each command code to its handler; the attribute commands instantiate the generic handlers
// with the ACL family above.
constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kAclList, list),
    catalogued(oxcmd::kAclShow, show),
    catalogued(oxcmd::kAclDelete, remove),
    catalogued(oxcmd::kAclFind, find),
    catalogued(oxcmd::kAclCreate, create),
    catalogued(oxcmd::kAclSet, set),
    catalogued(oxcmd::kAclAttach, attach),
    catalogued(oxcmd::kAclDetach, detach),
    catalogued(oxcmd::kAclModSetAttr, handler<kAttributes, attributes::set>),
    catalogued(oxcmd::kAclModDelAttr, handler<kAttributes, attributes::remove>),
    catalogued(oxcmd::kAclModDelAttrval, handler<kAttributes, attributes::removeValue>),
    catalogued(oxcmd::kAclShowAttr, handler<kAttributes, attributes::show>),
    catalogued(oxcmd::kAclListAttr, handler<kAttributes, attributes::list>),
    catalogued(oxcmd::kAclShowAttrs, handler<kAttributes, attributes::showAll>),
};

}  // namespace

// Writes the name, description and count, then the three values of each entry in parallel and in
// entry order, so readEntries reads entry i back at index i. Extended attributes follow, and the
// revision comes last.
void describeAcl(Store& store, const Acl& acl, RVObject& out, const char* scope) {
    out.addStringValue(oxattr::kAclId, acl.name.c_str(), scope);
    out.addStringValue(kDescription, acl.description.c_str(), scope);
    out.addIntegerValue(kEntryCount, static_cast<std::uint32_t>(acl.entries.size()), scope);
    for (const AclEntry& e : acl.entries) {
        out.addIntegerValue(kEntryType, e.type, scope);
        out.addStringValue(kEntryId, e.id.c_str(), scope);
        out.addStringValue(kEntryActions, e.permissions.c_str(), scope);
    }
    describeAttributes(store, AttributeOwner::Acl, acl.id, out, scope);
    // This revision is the value aclSet requires back unchanged through sameRevision.
    out.addIntegerValue(oxattr::kRevision, static_cast<std::uint32_t>(acl.revision), scope);
}

std::span<const CommandSpec> aclCommands() { return kCommands; }

}  // namespace oxmgrd

// The protected object family: object spaces and objects in one tree named like paths, their
// description, type and policy-attachable flag, renaming (with the subtree), deleting, listing,
// extended attributes, and the object's record with its attached and effective policy.
// docs/authorization.md, "Protected objects", says what each command answers.
#include "oxmgrd/commands/authz_commands.h"
#include "oxmgrd/commands/command_request.h"
#include "policy/object_names.h"
#include "runtime/svc/statuses.h"
#include "wire/directory_names.h"
#include "wire/protobj_record.h"

namespace oxmgrd {

using namespace oxpolicy;  // the decision engine and its names

namespace {

constexpr const char* kReserved[] = {oxobj::kId,          oxobj::kDescription,   oxobj::kType,
                                     oxobj::kPolicyAttachable, oxobj::kAttachedAcl, oxobj::kAttachedPop,
                                     oxobj::kAttachedRule, oxobj::kEffectiveAcl, oxobj::kEffectivePop,
                                     oxobj::kEffectiveRule, oxobj::kExtAttrSource, oxattr::kExtAttrNames};

constexpr AttributeFamily kAttributes{
    AttributeOwner::Object, oxattr::kObjId, oxstatus::kProtectedObjectUnknown, kReserved,
    [](Store& store, const std::string& name) -> std::optional<std::int64_t> {
        std::optional<ProtectedObject> object = isValidObjectName(name) ? store.findObject(name) : std::nullopt;
        return object ? std::optional<std::int64_t>(object->id) : std::nullopt;
    }};

bool isValidOptionalText(const std::string& text) { return text.empty() || oxwire::isValidDirectoryName(text); }

// A valid object name from the request, or nullopt with the refusal in the reply.
std::optional<std::string> objectName(const RVObject& request, const char* attribute, NamesResponse& reply) {
    std::string name = textOf(request, attribute);
    std::string why;
    if (!isValidObjectName(name, &why)) {
        refuse(reply, oxstatus::kNameInvalid, why);
        return std::nullopt;
    }
    return name;
}

std::optional<ProtectedObject> targetObject(CommandContext& ctx, const RVObject& request, const char* attribute,
                                            NamesResponse& reply) {
    std::optional<std::string> name = objectName(request, attribute, reply);
    if (!name) return std::nullopt;
    std::optional<ProtectedObject> object = ctx.store.findObject(*name);
    if (!object) reply.addMsg(oxstatus::kProtectedObjectUnknown);
    return object;
}

// The object nearest above a name (its parent, unless that was made outside these commands).
std::optional<ProtectedObject> nearestAbove(Store& store, std::string_view name) {
    while (name != kRootObject) {
        name = parentObjectName(name);
        if (std::optional<ProtectedObject> o = store.findObject(std::string(name))) return o;
    }
    return std::nullopt;
}

// The policy in effect at an object: its own, else inherited from the nearest object above that
// has one, each kind on its own; extended attributes likewise, as a whole.
struct Inherited {
    std::optional<std::int64_t> acl, pop, rule;
    std::optional<std::int64_t> attributesOf;  // the object whose extended attributes are in effect
    std::string attributesFrom;                // its name
};

Inherited inheritedBy(Store& store, const ProtectedObject& object, const Inherited& above) {
    Inherited in = above;
    if (object.aclRef) in.acl = object.aclRef;
    if (object.popRef) in.pop = object.popRef;
    if (object.ruleRef) in.rule = object.ruleRef;
    if (!store.attributeNames(AttributeOwner::Object, object.id).empty()) {
        in.attributesOf = object.id;
        in.attributesFrom = object.name;
    }
    return in;
}

Inherited inheritedAt(Store& store, const ProtectedObject& object) {
    std::vector<ProtectedObject> path{object};
    while (std::optional<ProtectedObject> up = nearestAbove(store, path.back().name)) path.push_back(std::move(*up));
    Inherited in;
    for (auto it = path.rbegin(); it != path.rend(); ++it) in = inheritedBy(store, *it, in);
    return in;
}

std::string nameOf(Store& store, PolicyKind kind, const std::optional<std::int64_t>& ref) {
    return ref ? store.policyName(kind, *ref) : std::string();
}

// The object's record under scope; with policies, the records of what is attached under their
// own names too.
void describeObject(Store& store, const ProtectedObject& o, const Inherited& in, RVObject& out, const char* scope,
                    bool withPolicies) {
    const std::string acl = nameOf(store, PolicyKind::Acl, o.aclRef);
    const std::string pop = nameOf(store, PolicyKind::Pop, o.popRef);
    const std::string rule = nameOf(store, PolicyKind::Rule, o.ruleRef);
    out.addStringValue(oxobj::kId, o.name.c_str(), scope);
    out.addStringValue(oxobj::kDescription, o.description.c_str(), scope);
    out.addIntegerValue(oxobj::kType, o.type, scope);
    out.addBooleanValue(oxobj::kPolicyAttachable, o.policyAttachable, scope);
    out.addStringValue(oxobj::kAttachedAcl, acl.c_str(), scope);
    out.addStringValue(oxobj::kAttachedPop, pop.c_str(), scope);
    out.addStringValue(oxobj::kAttachedRule, rule.c_str(), scope);
    out.addStringValue(oxobj::kEffectiveAcl, nameOf(store, PolicyKind::Acl, in.acl).c_str(), scope);
    out.addStringValue(oxobj::kEffectivePop, nameOf(store, PolicyKind::Pop, in.pop).c_str(), scope);
    out.addStringValue(oxobj::kEffectiveRule, nameOf(store, PolicyKind::Rule, in.rule).c_str(), scope);
    const bool own = !in.attributesOf || *in.attributesOf == o.id;
    out.addStringValue(oxobj::kExtAttrSource, own ? "" : in.attributesFrom.c_str(), scope);
    if (in.attributesOf) describeAttributes(store, AttributeOwner::Object, *in.attributesOf, out, scope);
    if (!withPolicies) return;
    if (!acl.empty())
        if (std::optional<Acl> a = store.findAcl(acl)) describeAcl(store, *a, out, acl.c_str());
    if (!pop.empty())
        if (std::optional<Pop> p = store.findPop(pop)) describePop(store, *p, out, pop.c_str());
    if (!rule.empty())
        if (std::optional<AuthzRule> r = store.findRule(rule)) describeRule(*r, out, rule.c_str());
}

// objSpaceCreate and objectCreate: below an existing object, under a name not taken.
void create(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<std::string> name = objectName(request, oxattr::kObjId, reply);
    if (!name) return;
    NewProtectedObject object;
    object.name = *name;
    object.isSpace = ctx.code == oxcmd::kObjSpaceCreate;
    object.type = request.integerValue(oxattr::kObjType);
    object.description = textOf(request, oxattr::kObjDesc);
    // Absent, the flag is the default: policy may be attached.
    object.policyAttachable =
        request.length(oxattr::kObjPolicyAttach) == 0 || request.booleanValue(oxattr::kObjPolicyAttach);
    if (!isValidOptionalText(object.description)) return reply.addMsg(oxstatus::kInvalidArgument);
    if (object.name == kRootObject) return reply.addMsg(oxstatus::kObjectExists);
    const std::string parentName(parentObjectName(object.name));
    std::optional<ProtectedObject> parent = ctx.store.findObject(parentName);
    if (!parent) return refuse(reply, oxstatus::kProtectedObjectUnknown, "the parent " + parentName + " does not exist");
    object.parentRef = parent->id;
    if (!ctx.store.addObject(object)) reply.addMsg(oxstatus::kObjectExists);
}

// objSpaceDelete: the space and everything below it, with what is attached there.
void deleteSpace(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<ProtectedObject> object = targetObject(ctx, request, oxattr::kObjId, reply);
    if (!object) return;
    if (!object->isSpace) return reply.addMsg(oxstatus::kNotObjectSpace);
    ctx.store.deleteObjectTree(object->name);
}

void listSpaces(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    addTexts(reply.payload(), oxattr::kObjId, ctx.store.listObjectSpaces());
}

// objectDelete: one object with nothing below it.
void remove(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<ProtectedObject> object = targetObject(ctx, request, oxattr::kObjId, reply);
    if (!object) return;
    if (object->name == kRootObject) return reply.addMsg(oxstatus::kRootObjectFixed);
    if (ctx.store.hasChildObjects(object->id)) return reply.addMsg(oxstatus::kObjectHasChildren);
    ctx.store.deleteObjectTree(object->name);
}

// The object and its subtree move to the new name, keeping what is attached and their attributes.
void rename(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<ProtectedObject> object = targetObject(ctx, request, oxattr::kOldName, reply);
    if (!object) return;
    std::optional<std::string> newName = objectName(request, oxattr::kNewName, reply);
    if (!newName) return;
    if (object->name == kRootObject || *newName == kRootObject) return reply.addMsg(oxstatus::kRootObjectFixed);
    if (*newName == object->name) return;
    if (isBelow(*newName, object->name)) return reply.addMsg(oxstatus::kMoveBelowItself);
    if (ctx.store.objectOrBelowExists(*newName)) return reply.addMsg(oxstatus::kObjectExists);
    const std::string parentName(parentObjectName(*newName));
    std::optional<ProtectedObject> parent = ctx.store.findObject(parentName);
    if (!parent) return refuse(reply, oxstatus::kProtectedObjectUnknown, "the parent " + parentName + " does not exist");
    ctx.store.moveObject(object->id, object->name, *newName, parent->id);
}

void setDescription(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<ProtectedObject> object = targetObject(ctx, request, oxattr::kObjId, reply);
    if (!object) return;
    object->description = textOf(request, oxattr::kObjDesc);
    if (!isValidOptionalText(object->description)) return reply.addMsg(oxstatus::kInvalidArgument);
    ctx.store.updateObject(*object);
}

void setType(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<ProtectedObject> object = targetObject(ctx, request, oxattr::kObjId, reply);
    if (!object) return;
    object->type = request.integerValue(oxattr::kObjType);
    ctx.store.updateObject(*object);
}

// An object that refuses policy would keep what is attached and could not have it detached:
// refusing policy waits until nothing is attached.
void setPolicyAttachable(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<ProtectedObject> object = targetObject(ctx, request, oxattr::kObjId, reply);
    if (!object) return;
    object->policyAttachable = request.booleanValue(oxattr::kObjPolicyAttach);
    if (!object->policyAttachable && (object->aclRef || object->popRef || object->ruleRef))
        return reply.addMsg(oxstatus::kObjectHasPolicy);
    ctx.store.updateObject(*object);
}

// objectShow and objectShowV417: the record under the name as sent, with the attached policies.
void show(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<ProtectedObject> object = targetObject(ctx, request, oxattr::kObjId, reply);
    if (!object) return;
    const std::string scope = textOf(request, oxattr::kObjId);
    describeObject(ctx.store, *object, inheritedAt(ctx.store, *object), reply.payload(), scope.c_str(), true);
}

// objectList: the full names of the children; objectListAndShow adds each child's record under
// its full name.
void list(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<ProtectedObject> object = targetObject(ctx, request, oxattr::kObjId, reply);
    if (!object) return;
    const std::vector<std::string> children = ctx.store.childObjects(object->id);
    RVObject& out = reply.payload();
    addTexts(out, oxattr::kObjList, children);
    if (ctx.code != oxcmd::kObjectListAndShow) return;
    const Inherited above = inheritedAt(ctx.store, *object);
    for (const std::string& name : children)
        if (std::optional<ProtectedObject> child = ctx.store.findObject(name))
            describeObject(ctx.store, *child, inheritedBy(ctx.store, *child, above), out, name.c_str(), false);
}

void exists(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (std::optional<std::string> name = objectName(request, oxattr::kObjId, reply))
        reply.payload().addBooleanValue(oxattr::kObjExists, ctx.store.findObject(*name).has_value());
}

using attributes::handler;

constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kObjSpaceCreate, create),
    catalogued(oxcmd::kObjSpaceDelete, deleteSpace),
    catalogued(oxcmd::kObjSpaceList, listSpaces),
    catalogued(oxcmd::kObjectCreate, create),
    catalogued(oxcmd::kObjectDelete, remove),
    catalogued(oxcmd::kObjectModSetName, rename),
    catalogued(oxcmd::kObjectModSetDesc, setDescription),
    catalogued(oxcmd::kObjectModSetType, setType),
    catalogued(oxcmd::kObjectModSetIspol, setPolicyAttachable),
    catalogued(oxcmd::kObjectModSetAttr, handler<kAttributes, attributes::set>),
    catalogued(oxcmd::kObjectModDelAttr, handler<kAttributes, attributes::remove>),
    catalogued(oxcmd::kObjectModDelAttrval, handler<kAttributes, attributes::removeValue>),
    catalogued(oxcmd::kObjectShowAttr, handler<kAttributes, attributes::show>),
    catalogued(oxcmd::kObjectListAttr, handler<kAttributes, attributes::list>),
    catalogued(oxcmd::kObjectShowAttrs, handler<kAttributes, attributes::showAll>),
    catalogued(oxcmd::kObjectShowV417, show),
    catalogued(oxcmd::kObjectList, list),
    catalogued(oxcmd::kObjectExists, exists),
    catalogued(oxcmd::kObjectShow, show),
    catalogued(oxcmd::kObjectListAndShow, list),
};

}  // namespace

std::span<const CommandSpec> objectCommands() { return kCommands; }

}  // namespace oxmgrd

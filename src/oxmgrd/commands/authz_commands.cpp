/*
 * Shared helpers for the authorization command families, and the extended-attribute commands. Each
 * attribute command first resolves the named object through its AttributeFamily's find function
 * (via target). That step puts the refusal in the reply and yields nullopt when it fails. The
 * command then reads or changes the store's attribute rows, keyed by the family's owner and the
 * object's id. A handler returns after its first refusal, so its own path adds at most one status
 * to the reply.
 */
#include "oxmgrd/commands/authz_commands.h"

#include "oxmgrd/commands/command_request.h"
#include "runtime/svc/statuses.h"
#include "wire/directory_names.h"

#include <algorithm>
#include <cstring>

namespace oxmgrd {

void refuse(NamesResponse& reply, std::uint32_t status, const std::string& detail) {
    reply.addMsg(status, 0, ZUTF8String_6_0(detail));
}

std::optional<ProtectedObject> attachableObject(CommandContext& ctx, const RVObject& request, const char* attribute,
                                                NamesResponse& reply) {
    const std::string name = textOf(request, attribute);
    if (!oxwire::isValidDirectoryName(name)) {
        reply.addMsg(oxstatus::kNameInvalid);
        return std::nullopt;
    }
    // Name validity is checked before the lookup, so a malformed name reports kNameInvalid rather
    // than an unknown object.
    std::optional<ProtectedObject> object = ctx.store.findObject(name);
    if (!object) {
        reply.addMsg(oxstatus::kProtectedObjectUnknown);
    } else if (!object->policyAttachable) {
        reply.addMsg(oxstatus::kNotPolicyAttachable);
        object.reset();
    }
    return object;
}

// Each name goes under kExtAttrNames and its values under an attribute named by that name, all in
// scope. For example, "color" with values "red" and "blue" gives extattrnames=color, color=red,
// color=blue.
void describeAttributes(Store& store, AttributeOwner owner, std::int64_t ref, RVObject& out, const char* scope) {
    for (const std::string& name : store.attributeNames(owner, ref)) {
        out.addStringValue(oxattr::kExtAttrNames, name.c_str(), scope);
        for (const std::string& value : store.attributeValues(owner, ref, name))
            out.addStringValue(name.c_str(), value.c_str(), scope);
    }
}

namespace attributes {

namespace {

// The object the request names, or nullopt with the refusal in the reply.
std::optional<std::int64_t> target(const AttributeFamily& f, CommandContext& ctx, const RVObject& request,
                                   NamesResponse& reply) {
    const std::string name = textOf(request, f.idAttribute);
    if (!oxwire::isValidDirectoryName(name)) {
        reply.addMsg(oxstatus::kNameInvalid);
        return std::nullopt;
    }
    std::optional<std::int64_t> ref = f.find(ctx.store, name);
    if (!ref) reply.addMsg(f.unknownStatus);
    return ref;
}

// An attribute name: a directory name that the record does not use itself (a value under it
// would be read as part of the record).
bool isValidAttributeName(const AttributeFamily& f, const std::string& name) {
    // Reserved names match exactly. If the family reserves "aclid", an attribute named "aclid" is
    // refused, since its values would be read back as the record's own field.
    return oxwire::isValidDirectoryName(name) && std::none_of(f.reserved.begin(), f.reserved.end(), [&](const char* r) {
               return std::strcmp(r, name.c_str()) == 0;
           });
}

// An empty value is allowed; any other value must pass the directory-name check.
bool isValidAttributeValue(const std::string& value) { return value.empty() || oxwire::isValidDirectoryName(value); }

}  // namespace

// Adding a value that is already there changes nothing and succeeds.
void set(const AttributeFamily& f, CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<std::int64_t> ref = target(f, ctx, request, reply);
    if (!ref) return;
    const std::string name = textOf(request, oxattr::kAttributeName);
    const std::string value = textOf(request, oxattr::kAttributeValue);
    // The name is checked before the value, so a request with both invalid reports kNameInvalid.
    if (!isValidAttributeName(f, name)) return reply.addMsg(oxstatus::kNameInvalid);
    if (!isValidAttributeValue(value)) return reply.addMsg(oxstatus::kInvalidArgument);
    ctx.store.addAttributeValue(f.owner, *ref, name, value);
}

void remove(const AttributeFamily& f, CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<std::int64_t> ref = target(f, ctx, request, reply);
    // The attribute name is not validated here: a missing attribute and a malformed name both give
    // kObjectUnknown when the store reports that nothing was deleted.
    if (ref && !ctx.store.deleteAttribute(f.owner, *ref, textOf(request, oxattr::kAttributeName)))
        reply.addMsg(oxstatus::kObjectUnknown);
}

void removeValue(const AttributeFamily& f, CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<std::int64_t> ref = target(f, ctx, request, reply);
    if (ref && !ctx.store.deleteAttributeValue(f.owner, *ref, textOf(request, oxattr::kAttributeName),
                                               textOf(request, oxattr::kAttributeValue)))
        reply.addMsg(oxstatus::kObjectUnknown);
}

// An attribute that is not there has no values.
void show(const AttributeFamily& f, CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (std::optional<std::int64_t> ref = target(f, ctx, request, reply))
        addTexts(reply.payload(), oxattr::kAttributeValue,
                 ctx.store.attributeValues(f.owner, *ref, textOf(request, oxattr::kAttributeName)));
}

void list(const AttributeFamily& f, CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (std::optional<std::int64_t> ref = target(f, ctx, request, reply))
        addTexts(reply.payload(), oxattr::kExtAttrNames, ctx.store.attributeNames(f.owner, *ref));
}

void showAll(const AttributeFamily& f, CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    if (std::optional<std::int64_t> ref = target(f, ctx, request, reply)) {
        // The scope is the object's name as the request sent it, not a name read back from the
        // store.
        const std::string scope = textOf(request, f.idAttribute);
        describeAttributes(ctx.store, f.owner, *ref, reply.payload(), scope.c_str());
    }
}

}  // namespace attributes

}  // namespace oxmgrd

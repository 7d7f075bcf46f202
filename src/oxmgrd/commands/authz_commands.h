// What the authorization command families (ACLs, POPs, rules) share: refusals that carry a
// detail, the protected object an attach or detach names, and the extended-attribute commands,
// which ACLs and POPs answer alike.
#pragma once

#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/store/store.h"

#include <optional>
#include <span>
#include <string>

namespace oxmgrd {

// A refusal whose message text is the detail (the catalogue's text comes with the status).
void refuse(NamesResponse& reply, std::uint32_t status, const std::string& detail);

// The object named by the request's attribute, when policy may be attached to it; otherwise
// nullopt with the refusal in the reply.
std::optional<ProtectedObject> attachableObject(CommandContext& ctx, const RVObject& request, const char* attribute,
                                                NamesResponse& reply);

// One kind of policy object that carries extended attributes.
struct AttributeFamily {
    AttributeOwner owner;
    const char* idAttribute;      // the request attribute naming the object ("aclid", "popid")
    std::uint32_t unknownStatus;  // when it does not exist
    // Names the object's own record uses, which an extended attribute may not take.
    std::span<const char* const> reserved;
    std::optional<std::int64_t> (*find)(Store& store, const std::string& name);
};

// Adds extattrnames and every attribute with its values to out under scope.
void describeAttributes(Store& store, AttributeOwner owner, std::int64_t ref, RVObject& out, const char* scope);

// The records that aclShow, popShow and authzruleShow answer, under scope; a protected object's
// record carries those of its attached ACL, POP and rule too.
void describeAcl(Store& store, const Acl& acl, RVObject& out, const char* scope);
void describePop(Store& store, const Pop& pop, RVObject& out, const char* scope);
void describeRule(const AuthzRule& rule, RVObject& out, const char* scope);

// The extended-attribute commands, by family.
namespace attributes {
void set(const AttributeFamily& f, CommandContext& ctx, const RVObject& request, NamesResponse& reply);
void remove(const AttributeFamily& f, CommandContext& ctx, const RVObject& request, NamesResponse& reply);
void removeValue(const AttributeFamily& f, CommandContext& ctx, const RVObject& request, NamesResponse& reply);
void show(const AttributeFamily& f, CommandContext& ctx, const RVObject& request, NamesResponse& reply);
void list(const AttributeFamily& f, CommandContext& ctx, const RVObject& request, NamesResponse& reply);
void showAll(const AttributeFamily& f, CommandContext& ctx, const RVObject& request, NamesResponse& reply);

// Handlers for a family's table rows.
template <const AttributeFamily& F, void (*Op)(const AttributeFamily&, CommandContext&, const RVObject&, NamesResponse&)>
void handler(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    Op(F, ctx, request, reply);
}
}  // namespace attributes

}  // namespace oxmgrd

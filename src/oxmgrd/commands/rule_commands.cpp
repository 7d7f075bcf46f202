// The authorization rule family: create, delete, change, read and list rules, and attach them to
// protected objects. A rule text is parsed before it is stored: one that does not parse is
// refused with where and why. Records are scoped by the rule's name exactly as the request sent it.
#include "oxmgrd/commands/authz_commands.h"
#include "oxmgrd/commands/command_request.h"
#include "policy/rule_language.h"
#include "runtime/svc/statuses.h"
#include "wire/directory_names.h"

namespace oxmgrd {

using namespace oxpolicy;  // the decision engine and its names

namespace {

// Optional texts: empty means none; anything else must pass the same directory-name check as a
// rule name.
bool isValidOptionalText(const std::string& text) { return text.empty() || oxwire::isValidDirectoryName(text); }

// Whether text is a rule; when not, the refusal is in the reply.
bool admitRuleText(const std::string& text, NamesResponse& reply) {
    rules::ParseResult parsed = rules::parseRule(text);
    // The parser's error description goes into the refusal, so the client learns where the text
    // fails; nothing is stored.
    if (!parsed.rule) refuse(reply, oxstatus::kRuleTextInvalid, parsed.error.describe());
    return parsed.rule.has_value();
}

// The lookup shared by delete, modify, show, find and attach. The name is validated before the
// store is asked, so a malformed name reports kNameInvalid rather than kRuleUnknown. On nullopt
// the status is already in the reply, and callers only return.
std::optional<AuthzRule> targetRule(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    const std::string name = textOf(request, oxattr::kName);
    if (!oxwire::isValidDirectoryName(name)) {
        reply.addMsg(oxstatus::kNameInvalid);
        return std::nullopt;
    }
    std::optional<AuthzRule> rule = ctx.store.findRule(name);
    if (!rule) reply.addMsg(oxstatus::kRuleUnknown);
    return rule;
}

void create(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    AuthzRule rule;
    rule.name = textOf(request, oxattr::kName);
    rule.text = textOf(request, oxattr::kText);
    rule.description = textOf(request, oxattr::kDescription);
    rule.reason = textOf(request, oxattr::kReason);
    // The name is checked first, then the optional texts, then the rule text, so a request with
    // several faults reports only the first. The store is touched only after all pass.
    if (!oxwire::isValidDirectoryName(rule.name)) return reply.addMsg(oxstatus::kNameInvalid);
    if (!isValidOptionalText(rule.description) || !isValidOptionalText(rule.reason))
        return reply.addMsg(oxstatus::kInvalidArgument);
    if (!admitRuleText(rule.text, reply)) return;
    // addRule returning false is reported as kObjectExists.
    if (!ctx.store.addRule(rule)) reply.addMsg(oxstatus::kObjectExists);
}

void remove(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<AuthzRule> rule = targetRule(ctx, request, reply);
    if (!rule) return;
    // A rule still attached to any object is refused. find lists the objects that must be detached
    // first.
    if (!ctx.store.objectsWith(PolicyKind::Rule, rule->id).empty()) return reply.addMsg(oxstatus::kRuleAttached);
    ctx.store.deleteRule(rule->id);
}

// One handler per field, chosen at compile time by the catalogue. Text reads kText and must parse;
// Description and Reason read their own attribute and need only the optional-text check. Example:
// kAuthzruleModFailreason instantiates Reason and reads kReason.
template <Store::RuleField Field>
void modify(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<AuthzRule> rule = targetRule(ctx, request, reply);
    if (!rule) return;
    const char* attribute = Field == Store::RuleField::Text          ? oxattr::kText
                            : Field == Store::RuleField::Description ? oxattr::kDescription
                                                                     : oxattr::kReason;
    const std::string value = textOf(request, attribute);
    if constexpr (Field == Store::RuleField::Text) {
        if (!admitRuleText(value, reply)) return;
    } else if (!isValidOptionalText(value)) {
        return reply.addMsg(oxstatus::kInvalidArgument);
    }
    ctx.store.setRuleField(rule->id, Field, value);
}

void show(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<AuthzRule> rule = targetRule(ctx, request, reply);
    if (!rule) return;
    const std::string scope = textOf(request, oxattr::kName);
    describeRule(*rule, reply.payload(), scope.c_str());
}

void list(CommandContext& ctx, const RVObject&, NamesResponse& reply) {
    // Only names are listed; show gives a rule's fields.
    addTexts(reply.payload(), oxattr::kName, ctx.store.listRules());
}

void find(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    // The same query remove uses to refuse deleting an attached rule.
    if (std::optional<AuthzRule> rule = targetRule(ctx, request, reply))
        addTexts(reply.payload(), oxattr::kObjId, ctx.store.objectsWith(PolicyKind::Rule, rule->id));
}

void attach(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    std::optional<ProtectedObject> object = attachableObject(ctx, request, oxattr::kObjId, reply);
    // The object is checked before the rule, so when both are bad only the object's refusal is in
    // the reply.
    if (!object) return;
    if (std::optional<AuthzRule> rule = targetRule(ctx, request, reply))
        ctx.store.attachPolicy(object->id, PolicyKind::Rule, rule->id);
}

void detach(CommandContext& ctx, const RVObject& request, NamesResponse& reply) {
    // attachPolicy with nullopt clears the object's rule; no rule name is read, so the request
    // need not send one.
    if (std::optional<ProtectedObject> object = attachableObject(ctx, request, oxattr::kObjId, reply))
        ctx.store.attachPolicy(object->id, PolicyKind::Rule, std::nullopt);
}

// Each entry binds a command code to its handler; the three field-change codes share the modify
// template.
constexpr CommandSpec kCommands[] = {
    catalogued(oxcmd::kAuthzruleCreate, create),
    catalogued(oxcmd::kAuthzruleDelete, remove),
    catalogued(oxcmd::kAuthzruleModRuletext, modify<Store::RuleField::Text>),
    catalogued(oxcmd::kAuthzruleModFailreason, modify<Store::RuleField::Reason>),
    catalogued(oxcmd::kAuthzruleModDesc, modify<Store::RuleField::Description>),
    catalogued(oxcmd::kAuthzruleShow, show),
    catalogued(oxcmd::kAuthzruleList, list),
    catalogued(oxcmd::kObjectAuthzruleAttach, attach),
    catalogued(oxcmd::kObjectAuthzruleDetach, detach),
    catalogued(oxcmd::kAuthzruleFind, find),
};

}  // namespace

// Outside the anonymous namespace, so other command files can call it. All four fields are added,
// including empty ones, under the scope the caller passes.
void describeRule(const AuthzRule& rule, RVObject& out, const char* scope) {
    out.addStringValue(oxattr::kName, rule.name.c_str(), scope);
    out.addStringValue(oxattr::kDescription, rule.description.c_str(), scope);
    out.addStringValue(oxattr::kText, rule.text.c_str(), scope);
    out.addStringValue(oxattr::kReason, rule.reason.c_str(), scope);
}

std::span<const CommandSpec> ruleCommands() { return kCommands; }

}  // namespace oxmgrd

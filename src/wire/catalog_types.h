// What a row of the command catalogue (commands/catalog.h) is made of, and the request shapes
// the rows share. Standard headers only.
#pragma once

#include "wire/catalog_names.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace oxcat {


// The family a Command row belongs to. Values are uint8_t in declaration order, so inserting or
// reordering enumerators changes the number of every later one.
enum class Family : std::uint8_t {
    Configuration, Users, Groups, Policy, Acls, Actions, Pops, Rules, Objects, Access,
    SsoResources, Servers, Domains,
    // Carried out in the caller's process on its own files (a local context); never sent.
    LocalConfiguration
};

// How an attribute travels. A string array is a string attribute with any number of values; an
// object attribute holds one record, or several (an object array).
enum class Kind : std::uint8_t { String, Integer, Boolean, StringArray, Object, AttrList };

// One attribute of a request shape. The name is a borrowed C string; every row below uses an
// oxattr constant. Rows give two fields, so optional defaults to false and only entries with an
// explicit true may be omitted.
struct Attribute {
    const char* name;
    Kind kind;
    // An optional attribute is left out when the sender has none: a string when it is empty, a
    // string array or an attribute list when none is given. Receivers treat its absence as "none".
    bool optional = false;
};

// Tells the receiver of a command's reply what to read. Only StringArray and String make use of
// Command::replyAttribute.
enum class Reply : std::uint8_t {
    None,          // status only
    WholePayload,  // the record itself (show commands)
    StringArray,   // the values of replyAttribute (list commands)
    String,        // one string value of replyAttribute (policy get commands)
};

// Who may run a command. Administrators are the members of the domain's administrators group;
// "self" is the principal named by the request's loginid; management administrators are the
// administrators of the management domain, logged in there.
enum class Access : std::uint8_t {
    AnyPrincipal,
    Administrators,
    // "Self" depends on the request's loginid, so this value fits rows whose request shape
    // includes kLoginId.
    AdministratorsOrSelf,
    ManagementAdministrators,
    PolicyReaders  // administrators, and the accounts of servers configured into the domain
};

// One catalogue row. request is a non-owning span; the rows point it at the inline constexpr
// arrays of namespace request, which have static storage, so the span stays valid. carriesRecord
// defaults to false, so rows that build the payload from attributes alone need not set it.
struct Command {
    std::uint32_t code;
    const char* method;  // its name, and that of the commandProtocol method that sends it (if any)
    Family family;
    // A span deduced from one of the request arrays has that array's element count; for example,
    // kUserCreate gives eight.
    std::span<const Attribute> request;  // in the order the method adds them
    Reply reply;
    // Null for Reply::None and Reply::WholePayload, so read it only after checking reply.
    const char* replyAttribute;  // for Reply::StringArray and Reply::String, else nullptr
    bool modifies;               // changes the server's store
    Access access;
    const char* summary;         // one line for help texts
    // The request's payload is the caller's whole record (ACL, POP) with the attributes added.
    bool carriesRecord = false;
};

// Request shapes, shared by the rows that send the same attributes.
namespace request {
using K = Kind;
// Eight attributes; groupid is the only optional one. It is a string array here, so a new user may
// be placed in several groups or, by omitting it, in none.
inline constexpr Attribute kUserCreate[] = {{oxattr::kLoginId, K::String},
                                            {oxattr::kDn, K::String},
                                            {oxattr::kCn, K::String},
                                            {oxattr::kSn, K::String},
                                            {oxattr::kPwd, K::String},
                                            {oxattr::kGroupId, K::StringArray, true},
                                            {oxattr::kGsoUser, K::Boolean},
                                            {oxattr::kNoPwdPolicy, K::Boolean}};
// Unlike kUserCreate, groupid is a single optional String, and there are no cn, sn or pwd
// attributes.
inline constexpr Attribute kUserImport[] = {{oxattr::kLoginId, K::String},
                                            {oxattr::kDn, K::String},
                                            {oxattr::kGroupId, K::String, true},
                                            {oxattr::kGsoUser, K::Boolean}};
// Each of the user modify shapes pairs the loginid key with exactly one new value, so every field
// is changed by its own command.
inline constexpr Attribute kUserModDesc[] = {{oxattr::kLoginId, K::String}, {oxattr::kDescription, K::String}};
inline constexpr Attribute kUserModPwd[] = {{oxattr::kLoginId, K::String}, {oxattr::kPwd, K::String}};
inline constexpr Attribute kUserModAuthMech[] = {{oxattr::kLoginId, K::String}, {oxattr::kAuthMech, K::String}};
inline constexpr Attribute kUserModAccValid[] = {{oxattr::kLoginId, K::String}, {oxattr::kAccountValid, K::Boolean}};
inline constexpr Attribute kUserModPwdValid[] = {{oxattr::kLoginId, K::String},
                                                 {oxattr::kPasswordValid, K::Boolean}};
inline constexpr Attribute kUserModGsoUser[] = {{oxattr::kLoginId, K::String}, {oxattr::kGsoUser, K::Boolean}};
// Delete shapes for users, groups and domains all pair the key with a registry Boolean, which is
// never optional.
inline constexpr Attribute kUserDelete[] = {{oxattr::kLoginId, K::String}, {oxattr::kRegistry, K::Boolean}};
// Lookup shapes with a single required key, shared by show and delete style rows of one family.
inline constexpr Attribute kByLoginId[] = {{oxattr::kLoginId, K::String}};
inline constexpr Attribute kByDn[] = {{oxattr::kDn, K::String}};
// Shared by listing rows: a pattern String and a maxreturn Integer, both always sent.
inline constexpr Attribute kListing[] = {{oxattr::kPattern, K::String}, {oxattr::kMaxReturn, K::Integer}};

// Group creation needs a cn; kGroupImport below omits it and otherwise matches.
inline constexpr Attribute kGroupCreate[] = {{oxattr::kGroupId, K::String},
                                             {oxattr::kDn, K::String},
                                             {oxattr::kCn, K::String},
                                             {oxattr::kGroupContainer, K::String}};
inline constexpr Attribute kGroupImport[] = {
    {oxattr::kGroupId, K::String}, {oxattr::kDn, K::String}, {oxattr::kGroupContainer, K::String}};
inline constexpr Attribute kGroupModDesc[] = {{oxattr::kGroupId, K::String}, {oxattr::kDescription, K::String}};
// userid is a required string array, so it is sent even when it holds no values.
inline constexpr Attribute kGroupMembers[] = {{oxattr::kGroupId, K::String}, {oxattr::kUserId, K::StringArray}};
inline constexpr Attribute kGroupDelete[] = {{oxattr::kGroupId, K::String}, {oxattr::kRegistry, K::Boolean}};
inline constexpr Attribute kByGroupId[] = {{oxattr::kGroupId, K::String}};

// Without userid a policy command addresses the global policy, with it that user's own value.
inline constexpr Attribute kPolicySet[] = {{oxattr::kValue, K::String}, {oxattr::kUserId, K::String, true}};
// The only attribute is optional, so a get of the global policy sends an empty attribute set.
inline constexpr Attribute kPolicyGet[] = {{oxattr::kUserId, K::String, true}};

inline constexpr Attribute kByAclId[] = {{oxattr::kAclId, K::String}};
// Attach names the ACL by aclname, while kByAclId and the attribute shapes use aclid.
inline constexpr Attribute kAclAttach[] = {{oxattr::kObjId, K::String}, {oxattr::kAclName, K::String}};
inline constexpr Attribute kByObjId[] = {{oxattr::kObjId, K::String}};
// ACL attribute shapes: the name alone (for example, to remove a whole attribute) or name plus one
// value.
inline constexpr Attribute kAclAttr[] = {{oxattr::kAclId, K::String}, {oxattr::kAttributeName, K::String}};
inline constexpr Attribute kAclAttrValue[] = {
    {oxattr::kAclId, K::String}, {oxattr::kAttributeName, K::String}, {oxattr::kAttributeValue, K::String}};

// Action creation takes id, description and type; kActionCreateGroup adds the action group name as
// a fourth attribute.
inline constexpr Attribute kActionCreate[] = {
    {oxattr::kActionId, K::String}, {oxattr::kDescription, K::String}, {oxattr::kActionType, K::String}};
inline constexpr Attribute kByActionId[] = {{oxattr::kActionId, K::String}};
inline constexpr Attribute kByGroupName[] = {{oxattr::kGroupName, K::String}};
inline constexpr Attribute kActionCreateGroup[] = {{oxattr::kActionId, K::String},
                                                   {oxattr::kDescription, K::String},
                                                   {oxattr::kActionType, K::String},
                                                   {oxattr::kGroupName, K::String}};
inline constexpr Attribute kActionDeleteGroup[] = {{oxattr::kActionId, K::String}, {oxattr::kGroupName, K::String}};

inline constexpr Attribute kByPopId[] = {{oxattr::kPopId, K::String}};
// POP rows address the object through kObjectId, a constant distinct from the kObjId used by the
// ACL, rule and object shapes.
inline constexpr Attribute kPopAttach[] = {{oxattr::kPopId, K::String}, {oxattr::kObjectId, K::String}};
inline constexpr Attribute kByObjectId[] = {{oxattr::kObjectId, K::String}};
inline constexpr Attribute kPopAttr[] = {{oxattr::kPopId, K::String}, {oxattr::kAttributeName, K::String}};
inline constexpr Attribute kPopAttrValue[] = {
    {oxattr::kPopId, K::String}, {oxattr::kAttributeName, K::String}, {oxattr::kAttributeValue, K::String}};

// description and reason may be left out at creation; the single-field modify shapes below send
// them as required values.
inline constexpr Attribute kRuleCreate[] = {{oxattr::kName, K::String},
                                            {oxattr::kText, K::String},
                                            {oxattr::kDescription, K::String, true},
                                            {oxattr::kReason, K::String, true}};
inline constexpr Attribute kByName[] = {{oxattr::kName, K::String}};
inline constexpr Attribute kRuleText[] = {{oxattr::kName, K::String}, {oxattr::kText, K::String}};
inline constexpr Attribute kRuleReason[] = {{oxattr::kName, K::String}, {oxattr::kReason, K::String}};
inline constexpr Attribute kRuleDesc[] = {{oxattr::kName, K::String}, {oxattr::kDescription, K::String}};
// Rule attach, like ACL attach, takes the object first and the rule name second.
inline constexpr Attribute kRuleAttach[] = {{oxattr::kObjId, K::String}, {oxattr::kName, K::String}};

// Object creation takes id, an Integer type, a description and a Boolean policy-attach flag, all
// required.
inline constexpr Attribute kObjectCreate[] = {{oxattr::kObjId, K::String},
                                              {oxattr::kObjType, K::Integer},
                                              {oxattr::kObjDesc, K::String},
                                              {oxattr::kObjPolicyAttach, K::Boolean}};
// Rename addresses the object by its old name rather than by objid.
inline constexpr Attribute kObjectRename[] = {{oxattr::kOldName, K::String}, {oxattr::kNewName, K::String}};
inline constexpr Attribute kObjectDesc[] = {{oxattr::kObjId, K::String}, {oxattr::kObjDesc, K::String}};
inline constexpr Attribute kObjectType[] = {{oxattr::kObjId, K::String}, {oxattr::kObjType, K::Integer}};
inline constexpr Attribute kObjectIspol[] = {{oxattr::kObjId, K::String}, {oxattr::kObjPolicyAttach, K::Boolean}};
inline constexpr Attribute kObjectAttr[] = {{oxattr::kObjId, K::String}, {oxattr::kAttributeName, K::String}};
inline constexpr Attribute kObjectAttrValue[] = {
    {oxattr::kObjId, K::String}, {oxattr::kAttributeName, K::String}, {oxattr::kAttributeValue, K::String}};
// indata is an optional attribute list, so a query without input data omits it entirely.
inline constexpr Attribute kObjectQuery[] = {
    {oxattr::kObjId, K::String}, {oxattr::kObjLocale, K::String}, {oxattr::kObjInData, K::AttrList, true}};
inline constexpr Attribute kObjectExists[] = {{oxattr::kObjId, K::String}, {oxattr::kObjLocale, K::String}};
// The access object is a single record (Kind::Object), not a string; kObjectAccessAs puts a userid
// ahead of it.
inline constexpr Attribute kObjectAccess[] = {{oxattr::kAccessObject, K::Object}, {oxattr::kObjLocale, K::String}};
inline constexpr Attribute kObjectAccessAs[] = {
    {oxattr::kUserId, K::String}, {oxattr::kAccessObject, K::Object}, {oxattr::kObjLocale, K::String}};

inline constexpr Attribute kResourceCreate[] = {
    {oxattr::kResourceId, K::String}, {oxattr::kDescription, K::String}, {oxattr::kResourceType, K::String}};
inline constexpr Attribute kByResourceId[] = {{oxattr::kResourceId, K::String}};
// Five required strings; kResourceCredModify and kResourceCredShow below use the same names in
// different orders.
inline constexpr Attribute kResourceCredCreate[] = {{oxattr::kResourceId, K::String},
                                                    {oxattr::kResourceUserId, K::String},
                                                    {oxattr::kResourcePassword, K::String},
                                                    {oxattr::kResourceType, K::String},
                                                    {oxattr::kUserId, K::String}};
inline constexpr Attribute kResourceCredDelete[] = {
    {oxattr::kResourceId, K::String}, {oxattr::kResourceType, K::String}, {oxattr::kUserId, K::String}};
// Order differs from kResourceCredCreate: key fields (resource, type, user) come before the new
// credential values. Senders follow this order.
inline constexpr Attribute kResourceCredModify[] = {{oxattr::kResourceId, K::String},
                                                    {oxattr::kResourceType, K::String},
                                                    {oxattr::kUserId, K::String},
                                                    {oxattr::kResourceUserId, K::String},
                                                    {oxattr::kResourcePassword, K::String}};
inline constexpr Attribute kByUserId[] = {{oxattr::kUserId, K::String}};
// Here userid precedes resource type, whereas kResourceCredDelete has the type before the user.
inline constexpr Attribute kResourceCredShow[] = {
    {oxattr::kResourceId, K::String}, {oxattr::kUserId, K::String}, {oxattr::kResourceType, K::String}};
inline constexpr Attribute kResourceGroupCreate[] = {{oxattr::kResourceGroupId, K::String},
                                                     {oxattr::kDescription, K::String}};
inline constexpr Attribute kByResourceGroupId[] = {{oxattr::kResourceGroupId, K::String}};
inline constexpr Attribute kResourceGroupMember[] = {{oxattr::kResourceGroupId, K::String},
                                                     {oxattr::kResourceId, K::String}};

inline constexpr Attribute kByServerId[] = {{oxattr::kServerId, K::String}};
// generation travels as a String and wait as an Integer.
inline constexpr Attribute kPolicyChanges[] = {{oxattr::kGeneration, K::String}, {oxattr::kWait, K::Integer}};
// Eight required attributes covering identity, host, port, mode, version and the listen flag.
inline constexpr Attribute kServerRestore[] = {{oxattr::kServerId, K::String},
                                               {oxattr::kDescription, K::String},
                                               {oxattr::kUserId, K::String},
                                               {oxattr::kHost, K::String},
                                               {oxattr::kPort, K::Integer},
                                               {oxattr::kMode, K::Integer},
                                               {oxattr::kVersion, K::Integer},
                                               {oxattr::kListen, K::Boolean}};
// indata is optional; kServerTaskList below is the same shape without the task attribute.
inline constexpr Attribute kServerTask[] = {{oxattr::kServerId, K::String},
                                            {oxattr::kTask, K::String},
                                            {oxattr::kLocale, K::String},
                                            {oxattr::kInData, K::AttrList, true}};
// Ten attributes. serverpwd, grouplist and description are optional, and grouplist is a string
// array that is omitted when none is given.
inline constexpr Attribute kCfgConfigureServer[] = {
    {oxattr::kServerName, K::String},      {oxattr::kHostName, K::String},
    {oxattr::kServerPwd, K::String, true}, {oxattr::kCertRequestIn, K::String},
    {oxattr::kLocal, K::Boolean},          {oxattr::kVersion, K::Integer},
    {oxattr::kPort, K::Integer},           {oxattr::kListen, K::Boolean},
    {oxattr::kGroupList, K::StringArray, true}, {oxattr::kDescription, K::String, true}};
// Unconfigure and certificate renewal address a server by name and host; renewal adds a
// certificate request.
inline constexpr Attribute kCfgUnconfigureServer[] = {{oxattr::kServerName, K::String},
                                                      {oxattr::kHostName, K::String}};
inline constexpr Attribute kCfgRenewCertificate[] = {
    {oxattr::kServerName, K::String}, {oxattr::kHostName, K::String}, {oxattr::kCertRequestIn, K::String}};
// The configuration-file shapes below all lead with conffile, followed by the value or key they
// touch.
inline constexpr Attribute kCfgPort[] = {{oxattr::kConfFile, K::String}, {oxattr::kPort, K::Integer}};
inline constexpr Attribute kCfgListen[] = {{oxattr::kConfFile, K::String}, {oxattr::kListen, K::Boolean}};
inline constexpr Attribute kCfgPwdLife[] = {{oxattr::kConfFile, K::String}, {oxattr::kPwdLife, K::Integer}};
inline constexpr Attribute kCfgSslTimeout[] = {{oxattr::kConfFile, K::String}, {oxattr::kSslTimeout, K::Integer}};
inline constexpr Attribute kCfgApplCert[] = {
    {oxattr::kConfFile, K::String}, {oxattr::kApplCertFile, K::String}, {oxattr::kApplCertLabel, K::String}};
inline constexpr Attribute kCfgReplica[] = {{oxattr::kConfFile, K::String},
                                            {oxattr::kHostName, K::String},
                                            {oxattr::kPort, K::Integer},
                                            {oxattr::kRank, K::Integer}};
inline constexpr Attribute kCfgRmvReplica[] = {{oxattr::kConfFile, K::String}, {oxattr::kHostName, K::String}};
inline constexpr Attribute kCfgGetValue[] = {
    {oxattr::kConfFile, K::String}, {oxattr::kStanza, K::String}, {oxattr::kKey, K::String}};
inline constexpr Attribute kCfgSetValue[] = {{oxattr::kConfFile, K::String},  {oxattr::kStanza, K::String},
                                             {oxattr::kKey, K::String},       {oxattr::kAppend, K::Boolean},
                                             {oxattr::kObfuscate, K::Boolean}, {oxattr::kValue, K::StringArray}};
// Both key and value are optional, so a remove can name just the file and stanza.
inline constexpr Attribute kCfgRemoveValue[] = {{oxattr::kConfFile, K::String},
                                                {oxattr::kStanza, K::String},
                                                {oxattr::kKey, K::String, true},
                                                {oxattr::kValue, K::StringArray, true}};
inline constexpr Attribute kServerTaskList[] = {
    {oxattr::kServerId, K::String}, {oxattr::kLocale, K::String}, {oxattr::kInData, K::AttrList, true}};

// Domain creation needs a name, an administrator userid and password; only the description may be
// omitted.
inline constexpr Attribute kDomainCreate[] = {{oxattr::kName, K::String},
                                              {oxattr::kUserId, K::String},
                                              {oxattr::kPassword, K::String},
                                              {oxattr::kDescription, K::String, true}};
inline constexpr Attribute kDomainDelete[] = {{oxattr::kName, K::String}, {oxattr::kRegistry, K::Boolean}};
inline constexpr Attribute kDomainModDesc[] = {{oxattr::kName, K::String}, {oxattr::kDescription, K::String}};
}  // namespace request

}  // namespace oxcat

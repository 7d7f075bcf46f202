// The command catalogue: for every command the library sends and oxmgrd answers, its code, the
// commandProtocol method that sends it, its family, the attributes of its request, what its reply
// carries, whether it changes the store and who may run it.
//
// One table, three readers: the command methods build their requests from these rows
// (commands/request.h checks at compile time that a method passes exactly the row's attributes),
// the server dispatches and authorizes by them, and the command-line tool prints its help from
// them. Adding a command is adding a row.
//
// Self-contained on purpose (standard headers only; the codes and names are in catalog_names.h,
// the row type and request shapes in catalog_types.h): the server and the tool include it without
// pulling in the library's classes. Every lookup is constexpr.
#pragma once

#include "wire/catalog_names.h"
#include "wire/catalog_types.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

namespace oxcat {

namespace detail {
using F = Family;
using R = Reply;
using A = Access;
// The access level of most rows; the others name their level directly. AnyPrincipal is used by
// adminShowConf and objectAccess alone, AdministratorsOrSelf by userModPwd, and PolicyReaders by
// policySnapshot and policyChanges. The domain rows use the level defined below.
inline constexpr A kAdmin = A::Administrators;
// Used by the five Domains rows and by no other row.
inline constexpr A kManagementAdmin = A::ManagementAdministrators;

// A pair of policy commands: set (value [, userid]) and get ([userid]) -> value.
#define OXCAT_POLICY(name, what)                                                                                    \
    Command{oxcmd::kPolicySet##name, "policySet" #name, F::Policy, request::kPolicySet, R::None, nullptr, true,     \
            kAdmin, "sets " what},                                                                                 \
    Command{oxcmd::kPolicyGet##name, "policyGet" #name, F::Policy, request::kPolicyGet, R::String, oxattr::kValue, \
            false, kAdmin, "reads " what}

// Each row gives, in order: the code, the sending method's name, the family, the request shape ({}
// for none), and the reply kind. Next come the attribute holding a String or StringArray reply
// (nullptr for None and WholePayload), whether the command changes the store, the access level and
// the help text. Only aclSet and popModify pass one more value, true. Each OXCAT_POLICY use
// expands to two rows. MinPasswordLength, for example, yields kPolicySetMinPasswordLength
// ("policySetMinPasswordLength", "sets the minimum password length") and
// kPolicyGetMinPasswordLength, which replies in kValue. A new policy therefore needs both oxcmd
// codes spelled that way.
inline constexpr Command kCommands[] = {
    {oxcmd::kAdminShowConf, "adminShowConf", F::Configuration, {}, R::WholePayload, nullptr, false, A::AnyPrincipal,
     "reads the server's configuration flags"},

    {oxcmd::kUserCreate, "userCreate", F::Users, request::kUserCreate, R::None, nullptr, true, kAdmin,
     "creates a user and its registry entry"},
    {oxcmd::kUserImport, "userImport", F::Users, request::kUserImport, R::None, nullptr, true, kAdmin,
     "makes an existing registry entry a user"},
    {oxcmd::kUserModDesc, "userModDesc", F::Users, request::kUserModDesc, R::None, nullptr, true, kAdmin,
     "changes a user's description"},
    {oxcmd::kUserModPwd, "userModPwd", F::Users, request::kUserModPwd, R::None, nullptr, true,
     A::AdministratorsOrSelf, "changes a user's password"},
    {oxcmd::kUserModAuthMech, "userModAuthMech", F::Users, request::kUserModAuthMech, R::None, nullptr, true, kAdmin,
     "changes a user's authentication mechanism"},
    {oxcmd::kUserModAccValid, "userModAccValid", F::Users, request::kUserModAccValid, R::None, nullptr, true, kAdmin,
     "enables or disables a user's account"},
    {oxcmd::kUserModPwdValid, "userModPwdValid", F::Users, request::kUserModPwdValid, R::None, nullptr, true, kAdmin,
     "marks a user's password valid or expired"},
    {oxcmd::kUserDelete, "userDelete", F::Users, request::kUserDelete, R::None, nullptr, true, kAdmin,
     "deletes a user (and its registry entry when registry is true)"},
    {oxcmd::kUserShowGroups, "userShowGroups", F::Users, request::kByLoginId, R::StringArray, oxattr::kGroupId, false,
     kAdmin, "lists the groups of a user"},
    {oxcmd::kUserShow, "userShow", F::Users, request::kByLoginId, R::WholePayload, nullptr, false, kAdmin,
     "reads a user by id"},
    {oxcmd::kUserShowDn, "userShowDn", F::Users, request::kByDn, R::WholePayload, nullptr, false, kAdmin,
     "reads a user by distinguished name"},
    {oxcmd::kUserList, "userList", F::Users, request::kListing, R::StringArray, oxattr::kLoginId, false, kAdmin,
     "lists user ids matching a pattern"},
    {oxcmd::kUserListDn, "userListDn", F::Users, request::kListing, R::StringArray, oxattr::kDn, false, kAdmin,
     "lists user distinguished names matching a pattern"},
    {oxcmd::kUserModGsoUser, "userModGsoUser", F::Users, request::kUserModGsoUser, R::None, nullptr, true, kAdmin,
     "allows or forbids a user single sign-on credentials"},

    {oxcmd::kGroupCreate, "groupCreate", F::Groups, request::kGroupCreate, R::None, nullptr, true, kAdmin,
     "creates a group and its registry entry"},
    {oxcmd::kGroupImport, "groupImport", F::Groups, request::kGroupImport, R::None, nullptr, true, kAdmin,
     "makes an existing registry entry a group"},
    {oxcmd::kGroupModDesc, "groupModDesc", F::Groups, request::kGroupModDesc, R::None, nullptr, true, kAdmin,
     "changes a group's description"},
    {oxcmd::kGroupModRemove, "groupModRemove", F::Groups, request::kGroupMembers, R::None, nullptr, true, kAdmin,
     "removes members from a group"},
    {oxcmd::kGroupDelete, "groupDelete", F::Groups, request::kGroupDelete, R::None, nullptr, true, kAdmin,
     "deletes a group (and its registry entry when registry is true)"},
    {oxcmd::kGroupShow, "groupShow", F::Groups, request::kByGroupId, R::WholePayload, nullptr, false, kAdmin,
     "reads a group by id"},
    {oxcmd::kGroupShowDn, "groupShowDn", F::Groups, request::kByDn, R::WholePayload, nullptr, false, kAdmin,
     "reads a group by distinguished name"},
    {oxcmd::kGroupList, "groupList", F::Groups, request::kListing, R::StringArray, oxattr::kGroupId, false, kAdmin,
     "lists group ids matching a pattern"},
    {oxcmd::kGroupListDn, "groupListDn", F::Groups, request::kListing, R::StringArray, oxattr::kDn, false, kAdmin,
     "lists group distinguished names matching a pattern"},
    {oxcmd::kGroupShowMemb, "groupShowMemb", F::Groups, request::kByGroupId, R::StringArray, oxattr::kUserId, false,
     kAdmin, "lists the members of a group"},
    {oxcmd::kGroupModAdd, "groupModAdd", F::Groups, request::kGroupMembers, R::None, nullptr, true, kAdmin,
     "adds members to a group"},

    OXCAT_POLICY(MaxLoginFailures, "the failed logins allowed before lockout"),
    OXCAT_POLICY(DisableTimeInterval, "how long a locked-out account stays disabled"),
    OXCAT_POLICY(AccountExpiryDate, "the account expiry date"),
    OXCAT_POLICY(MaxPasswordAge, "the maximum password age"),
    OXCAT_POLICY(MaxPasswordRepeatedChars, "the maximum repetitions of one password character"),
    OXCAT_POLICY(MinPasswordAlphas, "the minimum alphabetic password characters"),
    OXCAT_POLICY(MinPasswordNonAlphas, "the minimum non-alphabetic password characters"),
    OXCAT_POLICY(MinPasswordDifferentChars, "the minimum different password characters"),
    OXCAT_POLICY(PasswordSpaces, "whether passwords may contain spaces"),
    OXCAT_POLICY(MinPasswordLength, "the minimum password length"),
    OXCAT_POLICY(MinPasswordReuseTime, "the minimum time before a password may be reused"),
    OXCAT_POLICY(NumberWarnDays, "the days of warning before a password expires"),
    OXCAT_POLICY(PasswordReuseNum, "the passwords remembered against reuse"),
    OXCAT_POLICY(TODAccess, "the time-of-day access window"),
    OXCAT_POLICY(MaxConcurrentWebSessions, "the maximum concurrent web sessions"),

    // ACLs. The records the server returns (show, find, attributes) are under a scope named by
    // the ACL as sent; lists are unscoped.
    {oxcmd::kAclList, "aclList", F::Acls, {}, R::StringArray, oxattr::kAclId, false, kAdmin, "lists the ACLs"},
    {oxcmd::kAclShow, "aclShow", F::Acls, request::kByAclId, R::WholePayload, nullptr, false, kAdmin,
     "reads an ACL: description, entries, extended attributes and revision"},
    {oxcmd::kAclDelete, "aclDelete", F::Acls, request::kByAclId, R::None, nullptr, true, kAdmin,
     "deletes an ACL that is attached to no object"},
    {oxcmd::kAclFind, "aclFind", F::Acls, request::kByAclId, R::StringArray, oxattr::kObjId, false, kAdmin,
     "lists the objects an ACL is attached to"},
    {oxcmd::kAclCreate, "aclCreate", F::Acls, request::kByAclId, R::None, nullptr, true, kAdmin, "creates an ACL"},
    {oxcmd::kAclSet, "aclSet", F::Acls, request::kByAclId, R::None, nullptr, true, kAdmin,
     "replaces an ACL's description and entries with the record sent", true},
    {oxcmd::kAclAttach, "aclAttach", F::Acls, request::kAclAttach, R::None, nullptr, true, kAdmin,
     "attaches an ACL to an object"},
    {oxcmd::kAclDetach, "aclDetach", F::Acls, request::kByObjId, R::None, nullptr, true, kAdmin,
     "detaches the ACL of an object"},
    {oxcmd::kAclModSetAttr, "aclModSetAttr", F::Acls, request::kAclAttrValue, R::None, nullptr, true, kAdmin,
     "adds a value to an ACL's extended attribute"},
    {oxcmd::kAclModDelAttr, "aclModDelAttr", F::Acls, request::kAclAttr, R::None, nullptr, true, kAdmin,
     "deletes an ACL's extended attribute"},
    {oxcmd::kAclModDelAttrval, "aclModDelAttrval", F::Acls, request::kAclAttrValue, R::None, nullptr, true, kAdmin,
     "deletes one value of an ACL's extended attribute"},
    {oxcmd::kAclShowAttr, "aclShowAttr", F::Acls, request::kAclAttr, R::StringArray, oxattr::kAttributeValue, false,
     kAdmin, "reads the values of an ACL's extended attribute"},
    {oxcmd::kAclListAttr, "aclListAttr", F::Acls, request::kByAclId, R::StringArray, oxattr::kExtAttrNames, false,
     kAdmin, "lists the names of an ACL's extended attributes"},
    {oxcmd::kAclShowAttrs, "aclShowAttrs", F::Acls, request::kByAclId, R::WholePayload, nullptr, false, kAdmin,
     "reads every extended attribute of an ACL"},

    // Actions and action groups. A group record lists its actions in actionid (unscoped) and
    // holds each action's description and actiontype under a scope named by the action.
    {oxcmd::kActionCreate, "actionCreate", F::Actions, request::kActionCreate, R::None, nullptr, true, kAdmin,
     "creates an action in the primary group"},
    {oxcmd::kActionDelete, "actionDelete", F::Actions, request::kByActionId, R::None, nullptr, true, kAdmin,
     "deletes an action of the primary group"},
    {oxcmd::kActionGroupList, "actionGroupList", F::Actions, {}, R::StringArray, oxattr::kGroupName, false, kAdmin,
     "lists the action groups"},
    {oxcmd::kActionGroupCreate, "actionGroupCreate", F::Actions, request::kByGroupName, R::None, nullptr, true,
     kAdmin, "creates an action group"},
    {oxcmd::kActionGroupDelete, "actionGroupDelete", F::Actions, request::kByGroupName, R::None, nullptr, true,
     kAdmin, "deletes an action group and its actions"},
    {oxcmd::kActionListGroup, "actionListGroup", F::Actions, request::kByGroupName, R::WholePayload, nullptr, false,
     kAdmin, "reads the actions of a group"},
    {oxcmd::kActionCreateGroup, "actionCreateGroup", F::Actions, request::kActionCreateGroup, R::None, nullptr, true,
     kAdmin, "creates an action in a group"},
    {oxcmd::kActionDeleteGroup, "actionDeleteGroup", F::Actions, request::kActionDeleteGroup, R::None, nullptr, true,
     kAdmin, "deletes an action of a group"},

    // Protected object policies. Records are scoped by the POP's name like ACLs.
    {oxcmd::kPopCreate, "popCreate", F::Pops, request::kByPopId, R::None, nullptr, true, kAdmin,
     "creates a protected object policy"},
    {oxcmd::kPopDelete, "popDelete", F::Pops, request::kByPopId, R::None, nullptr, true, kAdmin,
     "deletes a protected object policy that is attached to no object"},
    {oxcmd::kPopList, "popList", F::Pops, {}, R::StringArray, oxattr::kPopId, false, kAdmin,
     "lists the protected object policies"},
    {oxcmd::kPopAttach, "popAttach", F::Pops, request::kPopAttach, R::None, nullptr, true, kAdmin,
     "attaches a protected object policy to an object"},
    {oxcmd::kPopDetach, "popDetach", F::Pops, request::kByObjectId, R::None, nullptr, true, kAdmin,
     "detaches the protected object policy of an object"},
    {oxcmd::kPopFind, "popFind", F::Pops, request::kByPopId, R::StringArray, oxattr::kObjectId, false, kAdmin,
     "lists the objects a protected object policy is attached to"},
    {oxcmd::kPopModify, "popModify", F::Pops, request::kByPopId, R::None, nullptr, true, kAdmin,
     "replaces a protected object policy's settings with the record sent", true},
    {oxcmd::kPopShow, "popShow", F::Pops, request::kByPopId, R::WholePayload, nullptr, false, kAdmin,
     "reads a protected object policy: settings, IP table, extended attributes and revision"},
    {oxcmd::kPopModSetAttr, "popModSetAttr", F::Pops, request::kPopAttrValue, R::None, nullptr, true, kAdmin,
     "adds a value to a protected object policy's extended attribute"},
    {oxcmd::kPopModDelAttr, "popModDelAttr", F::Pops, request::kPopAttr, R::None, nullptr, true, kAdmin,
     "deletes a protected object policy's extended attribute"},
    {oxcmd::kPopModDelAttrval, "popModDelAttrval", F::Pops, request::kPopAttrValue, R::None, nullptr, true, kAdmin,
     "deletes one value of a protected object policy's extended attribute"},
    {oxcmd::kPopShowAttr, "popShowAttr", F::Pops, request::kPopAttr, R::StringArray, oxattr::kAttributeValue, false,
     kAdmin, "reads the values of a protected object policy's extended attribute"},
    {oxcmd::kPopListAttr, "popListAttr", F::Pops, request::kByPopId, R::StringArray, oxattr::kExtAttrNames, false,
     kAdmin, "lists the names of a protected object policy's extended attributes"},
    {oxcmd::kPopShowAttrs, "popShowAttrs", F::Pops, request::kByPopId, R::WholePayload, nullptr, false, kAdmin,
     "reads every extended attribute of a protected object policy"},

    // Authorization rules. A rule record is scoped by the rule's name.
    {oxcmd::kAuthzruleCreate, "authzruleCreate", F::Rules, request::kRuleCreate, R::None, nullptr, true, kAdmin,
     "creates an authorization rule (its text must parse)"},
    {oxcmd::kAuthzruleDelete, "authzruleDelete", F::Rules, request::kByName, R::None, nullptr, true, kAdmin,
     "deletes an authorization rule that is attached to no object"},
    {oxcmd::kAuthzruleModRuletext, "authzruleModRuletext", F::Rules, request::kRuleText, R::None, nullptr, true,
     kAdmin, "replaces a rule's text (it must parse)"},
    {oxcmd::kAuthzruleModFailreason, "authzruleModFailreason", F::Rules, request::kRuleReason, R::None, nullptr,
     true, kAdmin, "replaces a rule's fail reason"},
    {oxcmd::kAuthzruleModDesc, "authzruleModDesc", F::Rules, request::kRuleDesc, R::None, nullptr, true, kAdmin,
     "replaces a rule's description"},
    {oxcmd::kAuthzruleShow, "authzruleShow", F::Rules, request::kByName, R::WholePayload, nullptr, false, kAdmin,
     "reads an authorization rule"},
    {oxcmd::kAuthzruleList, "authzruleList", F::Rules, {}, R::StringArray, oxattr::kName, false, kAdmin,
     "lists the authorization rules"},
    {oxcmd::kObjectAuthzruleAttach, "objectAuthzruleAttach", F::Rules, request::kRuleAttach, R::None, nullptr, true,
     kAdmin, "attaches an authorization rule to an object"},
    {oxcmd::kObjectAuthzruleDetach, "objectAuthzruleDetach", F::Rules, request::kByObjId, R::None, nullptr, true,
     kAdmin, "detaches the authorization rule of an object"},
    {oxcmd::kAuthzruleFind, "authzruleFind", F::Rules, request::kByName, R::StringArray, oxattr::kObjId, false,
     kAdmin, "lists the objects an authorization rule is attached to"},

    // Object spaces and protected objects: a tree named like paths ("/Space/dir/leaf"). Records
    // are scoped by the object's name as sent and carry the attached ACL, POP and rule records
    // under their own names.
    {oxcmd::kObjSpaceCreate, "objSpaceCreate", F::Objects, request::kObjectCreate, R::None, nullptr, true, kAdmin,
     "creates an object space"},
    {oxcmd::kObjSpaceDelete, "objSpaceDelete", F::Objects, request::kByObjId, R::None, nullptr, true, kAdmin,
     "deletes an object space and every object in it"},
    {oxcmd::kObjSpaceList, "objSpaceList", F::Objects, {}, R::StringArray, oxattr::kObjId, false, kAdmin,
     "lists the object spaces"},
    {oxcmd::kObjectCreate, "objectCreate", F::Objects, request::kObjectCreate, R::None, nullptr, true, kAdmin,
     "creates a protected object"},
    {oxcmd::kObjectDelete, "objectDelete", F::Objects, request::kByObjId, R::None, nullptr, true, kAdmin,
     "deletes a protected object"},
    {oxcmd::kObjectModSetName, "objectModSetName", F::Objects, request::kObjectRename, R::None, nullptr, true, kAdmin,
     "renames a protected object and moves its subtree"},
    {oxcmd::kObjectModSetDesc, "objectModSetDesc", F::Objects, request::kObjectDesc, R::None, nullptr, true, kAdmin,
     "changes a protected object's description"},
    {oxcmd::kObjectModSetType, "objectModSetType", F::Objects, request::kObjectType, R::None, nullptr, true, kAdmin,
     "changes a protected object's type"},
    {oxcmd::kObjectModSetIspol, "objectModSetIspol", F::Objects, request::kObjectIspol, R::None, nullptr, true,
     kAdmin, "makes a protected object policy-attachable or not"},
    {oxcmd::kObjectModSetAttr, "objectModSetAttr", F::Objects, request::kObjectAttrValue, R::None, nullptr, true,
     kAdmin, "adds a value to a protected object's extended attribute"},
    {oxcmd::kObjectModDelAttr, "objectModDelAttr", F::Objects, request::kObjectAttr, R::None, nullptr, true, kAdmin,
     "deletes a protected object's extended attribute"},
    {oxcmd::kObjectModDelAttrval, "objectModDelAttrval", F::Objects, request::kObjectAttrValue, R::None, nullptr,
     true, kAdmin, "deletes one value of a protected object's extended attribute"},
    {oxcmd::kObjectShowAttr, "objectShowAttr", F::Objects, request::kObjectAttr, R::StringArray,
     oxattr::kAttributeValue, false, kAdmin, "reads the values of a protected object's extended attribute"},
    {oxcmd::kObjectListAttr, "objectListAttr", F::Objects, request::kByObjId, R::StringArray, oxattr::kExtAttrNames,
     false, kAdmin, "lists the names of a protected object's extended attributes"},
    {oxcmd::kObjectShowAttrs, "objectShowAttrs", F::Objects, request::kByObjId, R::WholePayload, nullptr, false,
     kAdmin, "reads every extended attribute of a protected object"},
    {oxcmd::kObjectShowV417, "objectShowV417", F::Objects, request::kObjectQuery, R::WholePayload, nullptr, false,
     kAdmin, "reads a protected object (earlier form)"},
    {oxcmd::kObjectList, "objectList", F::Objects, request::kObjectQuery, R::StringArray, oxattr::kObjList, false,
     kAdmin, "lists the children of a protected object"},
    {oxcmd::kObjectExists, "objectExists", F::Objects, request::kObjectExists, R::WholePayload, nullptr, false,
     kAdmin, "tells whether a protected object exists"},
    {oxcmd::kObjectAccess, "objectAccess", F::Access, request::kObjectAccess, R::WholePayload, nullptr, false,
     A::AnyPrincipal, "decides access to one or more protected objects for the caller"},
    {oxcmd::kObjectAccessAs, "objectAccessAs", F::Access, request::kObjectAccessAs, R::WholePayload, nullptr, false,
     kAdmin, "decides access to one or more protected objects for a named user"},
    {oxcmd::kObjectShow, "objectShow", F::Objects, request::kObjectQuery, R::WholePayload, nullptr, false, kAdmin,
     "reads a protected object: own and effective policy, attributes"},
    {oxcmd::kObjectListAndShow, "objectListAndShow", F::Objects, request::kObjectQuery, R::WholePayload, nullptr,
     false, kAdmin, "reads the children of a protected object"},

    // Single sign-on. Records are unscoped: a web resource holds resourceid and description; a
    // resource group resourcegroupid, description and its members as the multi-valued resourceid;
    // a credential resourceid, resourcetype, userid, resourceuserid and resourcepassword.
    {oxcmd::kResourceCreate, "resourceCreate", F::SsoResources, request::kResourceCreate, R::None, nullptr, true,
     kAdmin, "creates a web resource"},
    {oxcmd::kResourceDelete, "resourceDelete", F::SsoResources, request::kByResourceId, R::None, nullptr, true, kAdmin,
     "deletes a web resource"},
    {oxcmd::kResourceList, "resourceList", F::SsoResources, {}, R::StringArray, oxattr::kResourceId, false, kAdmin,
     "lists the web resources"},
    {oxcmd::kResourceShow, "resourceShow", F::SsoResources, request::kByResourceId, R::WholePayload, nullptr, false,
     kAdmin, "reads a web resource"},
    {oxcmd::kResourceCredCreate, "resourceCredCreate", F::SsoResources, request::kResourceCredCreate, R::None,
     nullptr, true, kAdmin, "keeps a user's credential for a web resource or resource group"},
    {oxcmd::kResourceCredDelete, "resourceCredDelete", F::SsoResources, request::kResourceCredDelete, R::None,
     nullptr, true, kAdmin, "deletes a user's single sign-on credential"},
    {oxcmd::kResourceCredModify, "resourceCredModify", F::SsoResources, request::kResourceCredModify, R::None,
     nullptr, true, kAdmin, "changes the user id and password of a single sign-on credential"},
    {oxcmd::kResourceCredList, "resourceCredList", F::SsoResources, request::kByUserId, R::WholePayload, nullptr,
     false, kAdmin, "reads every single sign-on credential of a user"},
    {oxcmd::kResourceCredShow, "resourceCredShow", F::SsoResources, request::kResourceCredShow, R::WholePayload,
     nullptr, false, kAdmin, "reads one single sign-on credential of a user"},
    {oxcmd::kResourceGroupCreate, "resourceGroupCreate", F::SsoResources, request::kResourceGroupCreate, R::None,
     nullptr, true, kAdmin, "creates a resource group"},
    {oxcmd::kResourceGroupDelete, "resourceGroupDelete", F::SsoResources, request::kByResourceGroupId, R::None,
     nullptr, true, kAdmin, "deletes a resource group"},
    {oxcmd::kResourceGroupModifyAddRes, "resourceGroupModifyAddRes", F::SsoResources, request::kResourceGroupMember,
     R::None, nullptr, true, kAdmin, "adds a web resource to a resource group"},
    {oxcmd::kResourceGroupModifyRemoveRes, "resourceGroupModifyRemoveRes", F::SsoResources,
     request::kResourceGroupMember, R::None, nullptr, true, kAdmin, "removes a web resource from a resource group"},
    {oxcmd::kResourceGroupList, "resourceGroupList", F::SsoResources, {}, R::StringArray, oxattr::kResourceGroupId,
     false, kAdmin, "lists the resource groups"},
    {oxcmd::kResourceGroupShow, "resourceGroupShow", F::SsoResources, request::kByResourceGroupId, R::WholePayload,
     nullptr, false, kAdmin, "reads a resource group and its members"},

    // Servers registered with the management server. A task is relayed to the named server's
    // administration plug-in; its reply carries results (string array), outdata (attribute list)
    // with the plug-in's status, and for the task list tasks (string array).
    {oxcmd::kServerShow, "serverShow", F::Servers, request::kByServerId, R::WholePayload, nullptr, false, kAdmin,
     "reads a registered server"},
    {oxcmd::kServerRestore, "serverRestore", F::Servers, request::kServerRestore, R::None, nullptr, true, kAdmin,
     "registers a server again with its description, principal, address and mode"},
    {oxcmd::kServerList, "serverList", F::Servers, {}, R::StringArray, oxattr::kServerId, false, kAdmin,
     "lists the registered servers"},
    {oxcmd::kServerPerformTask, "serverPerformTask", F::Servers, request::kServerTask, R::WholePayload, nullptr, true,
     kAdmin, "runs an administrative task on a server"},
    {oxcmd::kServerGetTaskList, "serverGetTaskList", F::Servers, request::kServerTaskList, R::WholePayload, nullptr,
     false, kAdmin, "lists the tasks a server accepts"},
    {oxcmd::kServerReplicate, "serverReplicate", F::Servers, request::kByServerId, R::None, nullptr, false, kAdmin,
     "asks the management server to replicate to a server"},
    // Read by the replicas of the policy: authorization servers and applications deciding locally.
    {oxcmd::kPolicySnapshot, "policySnapshot", F::Servers, {}, R::WholePayload, nullptr, false, A::PolicyReaders,
     "reads the whole policy decisions read, at the current generation"},
    {oxcmd::kPolicyChanges, "policyChanges", F::Servers, request::kPolicyChanges, R::WholePayload, nullptr, false,
     A::PolicyReaders, "reads the policy changes since a generation, waiting a while for one"},

    // Configuring application servers into the domain: the management server registers the
    // server and its account and signs its certificate request with the domain CA.
    {oxcmd::kCfgConfigureServer, "cfgConfigureServer", F::Configuration, request::kCfgConfigureServer,
     R::WholePayload, nullptr, true, kAdmin, "registers an application server and signs its certificate"},
    {oxcmd::kCfgUnconfigureServer, "cfgUnconfigureServer", F::Configuration, request::kCfgUnconfigureServer, R::None,
     nullptr, true, kAdmin, "removes an application server's registration and account"},
    {oxcmd::kCfgRenewCertificate, "cfgRenewCertificate", F::Configuration, request::kCfgRenewCertificate,
     R::WholePayload, nullptr, false, kAdmin, "signs a new certificate for a registered application server"},
    // cfgRemoveValue also reaches the management server, which edits its own configuration file.
    {oxcmd::kCfgRemoveValue, "cfgRemoveValue", F::Configuration, request::kCfgRemoveValue, R::None, nullptr, false,
     kAdmin, "removes values, a key or a stanza of a configuration file"},

    // Local configuration: a local context carries these out on the caller's own files; the
    // remote protocol refuses them.
    {oxcmd::kCfgChgListeningPort, "cfgChgListeningPort", F::LocalConfiguration, request::kCfgPort, R::None, nullptr,
     false, kAdmin, "sets a configured server's listening port"},
    {oxcmd::kCfgChgListeningMode, "cfgChgListeningMode", F::LocalConfiguration, request::kCfgListen, R::None,
     nullptr, false, kAdmin, "turns a configured server's listening on or off"},
    {oxcmd::kCfgChgKeyfilePwd, "cfgChgKeyfilePwd", F::LocalConfiguration, request::kCfgPwdLife, R::None, nullptr,
     false, kAdmin, "gives a server's key database a new password with a new lifetime"},
    {oxcmd::kCfgChgSslTimeoutVal, "cfgChgSslTimeoutVal", F::LocalConfiguration, request::kCfgSslTimeout, R::None,
     nullptr, false, kAdmin, "sets a configured server's SSL session timeout"},
    {oxcmd::kCfgSetApplDefinedCert, "cfgSetApplDefinedCert", F::LocalConfiguration, request::kCfgApplCert, R::None,
     nullptr, false, kAdmin, "trusts an application certificate in a server's key database"},
    {oxcmd::kCfgAddAuthznReplica, "cfgAddAuthznReplica", F::LocalConfiguration, request::kCfgReplica, R::None,
     nullptr, false, kAdmin, "adds an authorization server replica"},
    {oxcmd::kCfgChgAuthznReplica, "cfgChgAuthznReplica", F::LocalConfiguration, request::kCfgReplica, R::None,
     nullptr, false, kAdmin, "changes an authorization server replica's port and rank"},
    {oxcmd::kCfgRmvAuthznReplica, "cfgRmvAuthznReplica", F::LocalConfiguration, request::kCfgRmvReplica, R::None,
     nullptr, false, kAdmin, "removes an authorization server replica"},
    {oxcmd::kCfgGetValue, "cfgGetValue", F::LocalConfiguration, request::kCfgGetValue, R::StringArray,
     oxattr::kValue, false, kAdmin, "reads the values of a configuration key"},
    {oxcmd::kCfgSetValue, "cfgSetValue", F::LocalConfiguration, request::kCfgSetValue, R::None, nullptr, false,
     kAdmin, "sets (or appends to) the values of a configuration key"},

    // Secure domains: every command is for the administrators of the management domain, logged
    // in there. A domain record is unscoped: pobjid and pobjdesc.
    {oxcmd::kDomainCreate, "domainCreate", F::Domains, request::kDomainCreate, R::None, nullptr, true,
     kManagementAdmin, "creates a secure domain with its first administrator"},
    {oxcmd::kDomainDelete, "domainDelete", F::Domains, request::kDomainDelete, R::None, nullptr, true,
     kManagementAdmin, "deletes a secure domain (and its registry data when registry is true)"},
    {oxcmd::kDomainModDesc, "domainModDesc", F::Domains, request::kDomainModDesc, R::None, nullptr, true,
     kManagementAdmin, "changes a secure domain's description"},
    {oxcmd::kDomainShow, "domainShow", F::Domains, request::kByName, R::WholePayload, nullptr, false,
     kManagementAdmin, "reads a secure domain"},
    {oxcmd::kDomainList, "domainList", F::Domains, {}, R::StringArray, oxattr::kName, false, kManagementAdmin,
     "lists the secure domains"},
};
#undef OXCAT_POLICY

// Checks every pair of rows once. The work grows with the square of the row count, but all of it
// is done at compile time.
constexpr bool codesAreUnique() {
    // Starting j at i + 1 skips comparing a row with itself and visits each pair once. With rows
    // 0, 1 and 2, the pairs are (0,1), (0,2) and (1,2).
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
        for (std::size_t j = i + 1; j < std::size(kCommands); ++j)
            if (kCommands[i].code == kCommands[j].code) return false;
    return true;
}
// Evaluated in every translation unit that includes this header. A row with a repeated code
// therefore stops the build, instead of hiding silently behind the earlier row, since indexOf and
// find stop at the first match.
static_assert(codesAreUnique(), "two catalogue rows share a command code");
}  // namespace detail

// Every row, in code order within each family.
constexpr std::span<const Command> commands() { return detail::kCommands; }

// The largest size_t, which no real position can reach, so it cannot be mistaken for a row.
inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// The position of a code's row in commands(), or kNotFound. (Compile-time checks use this form:
// address comparisons are not constant expressions in every build.)
constexpr std::size_t indexOf(std::uint32_t code) {
    // A linear scan that returns the first match; with the codes unique, it is the only match. It
    // is usable both in constant expressions and at run time, where each lookup costs up to one
    // comparison per row.
    for (std::size_t i = 0; i < std::size(detail::kCommands); ++i)
        if (detail::kCommands[i].code == code) return i;
    return kNotFound;
}

// The row of a code; nullptr when the catalogue has none.
constexpr const Command* find(std::uint32_t code) {
    // Built on indexOf so that both lookups agree on which row a code names.
    const std::size_t i = indexOf(code);
    // The pointer points into the static table and stays valid for the whole run. Callers must
    // test it for nullptr before use.
    return i == kNotFound ? nullptr : &detail::kCommands[i];
}

// Whether two request shapes send the same attributes.
constexpr bool sameRequest(std::span<const Attribute> a, std::span<const Attribute> b) {
    // Shapes of different lengths differ at once. Otherwise they are compared attribute by
    // attribute in order, so the same attributes listed in another order count as different.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The kind and the optional flag must match as well as the name. An optional userid and a
        // required userid of the same kind are different shapes.
        if (a[i].kind != b[i].kind || a[i].optional != b[i].optional) return false;
        // Names are compared by their characters rather than by address, so two separate literals
        // with the same spelling match. Both names must be non-null.
        const char* x = a[i].name;
        const char* y = b[i].name;
        // A hand-written strcmp, since std::strcmp is not constexpr. It stops at the first
        // differing character or at the end of x. For "objid" against "objids", it stops at x's
        // terminator, where y holds 's', and the test below reports a difference.
        while (*x && *x == *y) {
            ++x;
            ++y;
        }
        // Equal only when both names reached their terminator together.
        if (*x != *y) return false;
    }
    // Also true for two empty shapes.
    return true;
}

// Commands a local context carries out in the caller's process: never sent to a server.
constexpr bool runsLocally(const Command& c) { return c.family == Family::LocalConfiguration; }

// Administrative commands need membership of the domain's administrators group (or, for
// AdministratorsOrSelf, to name oneself).
constexpr bool administrative(const Command& c) { return c.access != Access::AnyPrincipal; }

// Each case returns, so control reaches the "?" after the switch only for a value that no case
// names, such as a newly added enumerator left without a case.
constexpr const char* name(Family f) {
    // The rows of one family need not sit together in the table. Configuration holds adminShowConf
    // at the top and its cfg commands near the end, and the two Access rows sit among the Objects
    // rows. Anything that groups by family must therefore gather rows rather than take runs.
    switch (f) {
        // Covers adminShowConf and the four cfg commands outside LocalConfiguration.
        case Family::Configuration: return "configuration";
        case Family::Users: return "users";
        case Family::Groups: return "groups";
        // The thirty rows that OXCAT_POLICY generates: fifteen setters and fifteen getters.
        case Family::Policy: return "policy";
        case Family::Acls: return "ACLs";
        case Family::Actions: return "actions";
        case Family::Pops: return "protected object policies";
        case Family::Rules: return "authorization rules";
        case Family::Objects: return "protected objects";
        // The family of objectAccess and objectAccessAs only.
        case Family::Access: return "access checks";
        case Family::SsoResources: return "single sign-on";
        // Includes policySnapshot and policyChanges, the only PolicyReaders rows.
        case Family::Servers: return "servers";
        // Every row of this family requires kManagementAdmin.
        case Family::Domains: return "secure domains";
        // runsLocally tests this family alone. cfgRemoveValue also edits a configuration file, but
        // because it is filed under Configuration it is not treated as local.
        case Family::LocalConfiguration: return "local configuration";
    }
    return "?";
}

// The attribute kind's label in plain text, with the same "?" fallback as name(Family) for a value
// that no case names.
constexpr const char* name(Kind k) {
    switch (k) {
        case Kind::String: return "string";
        case Kind::Integer: return "integer";
        case Kind::Boolean: return "boolean";
        case Kind::StringArray: return "string array";
        case Kind::Object: return "object";
        case Kind::AttrList: return "attribute list";
    }
    return "?";
}

}  // namespace oxcat

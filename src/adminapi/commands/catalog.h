// The command catalogue of the directory side: for every command the library sends and oxmgrd
// answers, its code, the commandProtocol method that sends it, its family, the attributes of its
// request, what its reply carries, whether it changes the store and who may run it.
//
// One table, three readers: the command methods build their requests from these rows
// (commands/request.h checks at compile time that a method passes exactly the row's attributes),
// the server dispatches and authorizes by them, and the command-line tool prints its help from
// them. Adding a command is adding a row.
//
// Self-contained on purpose (standard headers only): the server and the tool include it without
// pulling in the library's classes. Every lookup is constexpr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

// Command codes (unsigned 32-bit on the wire; every code fits in 16 bits).
namespace oxcmd {
// Grouping these constants by family is for reading only. The single rule enforced on them is
// uniqueness across the kCommands rows (codesAreUnique), and a code with no row makes find()
// return nullptr.
inline constexpr std::uint32_t kAdminShowConf = 13400;

// User commands. userShow and userShowDn read the same kind of record and differ only in how the
// user is named: loginid (kByLoginId) or dn (kByDn).
inline constexpr std::uint32_t kUserCreate = 13401;
inline constexpr std::uint32_t kUserImport = 13402;
inline constexpr std::uint32_t kUserModDesc = 13403;
inline constexpr std::uint32_t kUserModPwd = 13404;
inline constexpr std::uint32_t kUserModAuthMech = 13405;
inline constexpr std::uint32_t kUserModAccValid = 13406;
inline constexpr std::uint32_t kUserModPwdValid = 13407;
inline constexpr std::uint32_t kUserDelete = 13408;
inline constexpr std::uint32_t kUserShowGroups = 13409;
inline constexpr std::uint32_t kUserShow = 13410;
inline constexpr std::uint32_t kUserShowDn = 13411;
inline constexpr std::uint32_t kUserList = 13412;
inline constexpr std::uint32_t kUserListDn = 13413;
// Its value lies among the group codes' values, but declaration order here has no effect; only the
// row in kCommands with Family::Users places it.
inline constexpr std::uint32_t kUserModGsoUser = 13425;

// Group commands. groupModRemove and groupModAdd share the request shape kGroupMembers, a groupid
// plus a userid string array, so one call names any number of members.
inline constexpr std::uint32_t kGroupCreate = 13414;
inline constexpr std::uint32_t kGroupImport = 13415;
inline constexpr std::uint32_t kGroupModDesc = 13416;
inline constexpr std::uint32_t kGroupModRemove = 13418;
inline constexpr std::uint32_t kGroupDelete = 13419;
inline constexpr std::uint32_t kGroupShow = 13420;
inline constexpr std::uint32_t kGroupShowDn = 13421;
inline constexpr std::uint32_t kGroupList = 13422;
inline constexpr std::uint32_t kGroupListDn = 13423;
inline constexpr std::uint32_t kGroupShowMemb = 13424;
inline constexpr std::uint32_t kGroupModAdd = 13428;

// Policy codes come in Set/Get pairs whose names OXCAT_POLICY pastes together.
// OXCAT_POLICY(TODAccess, ...) refers to kPolicySetTODAccess and kPolicyGetTODAccess, so renaming
// only one side of a pair breaks that macro use at compile time.
inline constexpr std::uint32_t kPolicySetMaxLoginFailures = 13600;
inline constexpr std::uint32_t kPolicyGetMaxLoginFailures = 13601;
inline constexpr std::uint32_t kPolicySetDisableTimeInterval = 13602;
inline constexpr std::uint32_t kPolicyGetDisableTimeInterval = 13603;
inline constexpr std::uint32_t kPolicySetAccountExpiryDate = 13606;
inline constexpr std::uint32_t kPolicyGetAccountExpiryDate = 13607;
inline constexpr std::uint32_t kPolicySetMaxPasswordAge = 13612;
inline constexpr std::uint32_t kPolicyGetMaxPasswordAge = 13613;
inline constexpr std::uint32_t kPolicySetMaxPasswordRepeatedChars = 13616;
inline constexpr std::uint32_t kPolicyGetMaxPasswordRepeatedChars = 13617;
inline constexpr std::uint32_t kPolicySetMinPasswordAlphas = 13618;
inline constexpr std::uint32_t kPolicyGetMinPasswordAlphas = 13619;
inline constexpr std::uint32_t kPolicySetMinPasswordNonAlphas = 13620;
inline constexpr std::uint32_t kPolicyGetMinPasswordNonAlphas = 13621;
inline constexpr std::uint32_t kPolicySetMinPasswordDifferentChars = 13622;
inline constexpr std::uint32_t kPolicyGetMinPasswordDifferentChars = 13623;
inline constexpr std::uint32_t kPolicySetPasswordSpaces = 13624;
inline constexpr std::uint32_t kPolicyGetPasswordSpaces = 13625;
inline constexpr std::uint32_t kPolicySetMinPasswordLength = 13626;
inline constexpr std::uint32_t kPolicyGetMinPasswordLength = 13627;
inline constexpr std::uint32_t kPolicySetMinPasswordReuseTime = 13628;
inline constexpr std::uint32_t kPolicyGetMinPasswordReuseTime = 13629;
inline constexpr std::uint32_t kPolicySetNumberWarnDays = 13632;
inline constexpr std::uint32_t kPolicyGetNumberWarnDays = 13633;
inline constexpr std::uint32_t kPolicySetPasswordReuseNum = 13634;
inline constexpr std::uint32_t kPolicyGetPasswordReuseNum = 13635;
inline constexpr std::uint32_t kPolicySetTODAccess = 13636;
inline constexpr std::uint32_t kPolicyGetTODAccess = 13637;
inline constexpr std::uint32_t kPolicySetMaxConcurrentWebSessions = 13639;
inline constexpr std::uint32_t kPolicyGetMaxConcurrentWebSessions = 13640;

// ACL commands. aclShow is the read whose record, revision included, aclSet sends back whole
// (carriesRecord), so a stale revision makes the server refuse the write.
inline constexpr std::uint32_t kAclList = 13000;
inline constexpr std::uint32_t kAclShow = 13001;
inline constexpr std::uint32_t kAclDelete = 13003;
inline constexpr std::uint32_t kAclFind = 13005;
inline constexpr std::uint32_t kAclCreate = 13020;
inline constexpr std::uint32_t kAclSet = 13021;
inline constexpr std::uint32_t kAclAttach = 13120;  // also sent as objectACLAttach
inline constexpr std::uint32_t kAclDetach = 13121;  // also sent as objectACLDetach
// The ACL extended-attribute codes: set adds a value, DelAttr removes the attribute, DelAttrval
// removes one value, ShowAttr reads values, ListAttr reads names, and ShowAttrs reads all of them.
// POPs and objects repeat the same six.
inline constexpr std::uint32_t kAclModSetAttr = 13123;
inline constexpr std::uint32_t kAclModDelAttr = 13124;
inline constexpr std::uint32_t kAclModDelAttrval = 13125;
inline constexpr std::uint32_t kAclShowAttr = 13126;
inline constexpr std::uint32_t kAclListAttr = 13127;
inline constexpr std::uint32_t kAclShowAttrs = 13134;

// actionCreate and actionDelete act on the primary group. actionCreateGroup and actionDeleteGroup
// take the same fields plus a groupname.
inline constexpr std::uint32_t kActionCreate = 13007;
inline constexpr std::uint32_t kActionDelete = 13008;
inline constexpr std::uint32_t kActionGroupList = 13009;
inline constexpr std::uint32_t kActionGroupCreate = 13010;
inline constexpr std::uint32_t kActionGroupDelete = 13011;
inline constexpr std::uint32_t kActionListGroup = 13012;
inline constexpr std::uint32_t kActionCreateGroup = 13013;
inline constexpr std::uint32_t kActionDeleteGroup = 13014;

// POP commands. popModify is the second of the two rows that send a whole record back
// (carriesRecord); aclSet is the other.
inline constexpr std::uint32_t kPopCreate = 13700;
inline constexpr std::uint32_t kPopDelete = 13701;
inline constexpr std::uint32_t kPopList = 13704;
inline constexpr std::uint32_t kPopAttach = 13705;
inline constexpr std::uint32_t kPopDetach = 13706;
inline constexpr std::uint32_t kPopFind = 13707;
inline constexpr std::uint32_t kPopModify = 13708;
inline constexpr std::uint32_t kPopShow = 13709;
// These values lie outside the run of the other POP codes. A row's family comes from its Family
// field, never from its code.
inline constexpr std::uint32_t kPopModSetAttr = 13128;
inline constexpr std::uint32_t kPopModDelAttr = 13129;
inline constexpr std::uint32_t kPopModDelAttrval = 13130;
inline constexpr std::uint32_t kPopShowAttr = 13131;
inline constexpr std::uint32_t kPopListAttr = 13132;
inline constexpr std::uint32_t kPopShowAttrs = 13135;

// Rule commands. objectAuthzruleAttach and objectAuthzruleDetach belong to Family::Rules although
// their method names start with object.
inline constexpr std::uint32_t kAuthzruleCreate = 13950;
inline constexpr std::uint32_t kAuthzruleDelete = 13951;
inline constexpr std::uint32_t kAuthzruleModRuletext = 13952;
inline constexpr std::uint32_t kAuthzruleModFailreason = 13953;
inline constexpr std::uint32_t kAuthzruleModDesc = 13954;
inline constexpr std::uint32_t kAuthzruleShow = 13955;
inline constexpr std::uint32_t kAuthzruleList = 13956;
inline constexpr std::uint32_t kObjectAuthzruleAttach = 13957;
inline constexpr std::uint32_t kObjectAuthzruleDetach = 13958;
inline constexpr std::uint32_t kAuthzruleFind = 13959;

// Object spaces and protected objects. objSpaceCreate and objectCreate send the same request shape
// (kObjectCreate).
inline constexpr std::uint32_t kObjSpaceCreate = 13103;
inline constexpr std::uint32_t kObjSpaceDelete = 13104;
inline constexpr std::uint32_t kObjSpaceList = 13105;
inline constexpr std::uint32_t kObjectCreate = 13106;
inline constexpr std::uint32_t kObjectDelete = 13107;
inline constexpr std::uint32_t kObjectModSetName = 13110;
inline constexpr std::uint32_t kObjectModSetDesc = 13111;
inline constexpr std::uint32_t kObjectModSetType = 13112;
inline constexpr std::uint32_t kObjectModSetIspol = 13114;
inline constexpr std::uint32_t kObjectModSetAttr = 13115;
inline constexpr std::uint32_t kObjectModDelAttr = 13116;
inline constexpr std::uint32_t kObjectModDelAttrval = 13117;
inline constexpr std::uint32_t kObjectShowAttr = 13118;
inline constexpr std::uint32_t kObjectListAttr = 13119;
inline constexpr std::uint32_t kObjectShowAttrs = 13133;
// Sends the same kObjectQuery shape as objectShow, objectList and objectListAndShow; only the code
// and the reply differ.
inline constexpr std::uint32_t kObjectShowV417 = 13136;
inline constexpr std::uint32_t kObjectList = 13137;  // also sent as objList
inline constexpr std::uint32_t kObjectExists = 13139;
inline constexpr std::uint32_t kObjectAccess = 13140;  // also sent as objectMultiAccess
inline constexpr std::uint32_t kObjectShow = 13141;
inline constexpr std::uint32_t kObjectListAndShow = 13142;

// Single sign-on commands: web resources, their credentials per user, and resource groups.
inline constexpr std::uint32_t kResourceCreate = 13500;
inline constexpr std::uint32_t kResourceDelete = 13501;
inline constexpr std::uint32_t kResourceList = 13502;
inline constexpr std::uint32_t kResourceShow = 13503;
inline constexpr std::uint32_t kResourceCredCreate = 13504;
inline constexpr std::uint32_t kResourceCredDelete = 13505;
inline constexpr std::uint32_t kResourceCredModify = 13506;
inline constexpr std::uint32_t kResourceCredList = 13507;
inline constexpr std::uint32_t kResourceCredShow = 13508;
inline constexpr std::uint32_t kResourceGroupCreate = 13509;
inline constexpr std::uint32_t kResourceGroupDelete = 13510;
inline constexpr std::uint32_t kResourceGroupModifyAddRes = 13511;
inline constexpr std::uint32_t kResourceGroupModifyRemoveRes = 13512;
inline constexpr std::uint32_t kResourceGroupList = 13513;
inline constexpr std::uint32_t kResourceGroupShow = 13514;

// Server commands. serverReplicate has a status-only reply and is marked as not modifying the
// store, while serverPerformTask returns a payload and is marked as modifying it.
inline constexpr std::uint32_t kServerShow = 13200;
inline constexpr std::uint32_t kServerRestore = 13201;
inline constexpr std::uint32_t kServerList = 13203;
inline constexpr std::uint32_t kServerPerformTask = 13204;
inline constexpr std::uint32_t kServerGetTaskList = 13205;
inline constexpr std::uint32_t kServerReplicate = 13206;

// Domain commands. Every domain row requires ManagementAdministrators.
inline constexpr std::uint32_t kDomainCreate = 13900;
inline constexpr std::uint32_t kDomainDelete = 13901;
inline constexpr std::uint32_t kDomainModDesc = 13902;
inline constexpr std::uint32_t kDomainShow = 13903;
inline constexpr std::uint32_t kDomainList = 13904;
}  // namespace oxcmd

// Attribute names of requests and replies (attributes travel without a scope).
namespace oxattr {
// Names the user in user commands. userModPwd, the single AdministratorsOrSelf row, starts its
// request with it, so the server can tell a user changing its own password.
inline constexpr const char* kLoginId = "loginid";
inline constexpr const char* kDn = "dn";
inline constexpr const char* kCn = "cn";
inline constexpr const char* kSn = "sn";
inline constexpr const char* kPwd = "pwd";
// groupid is a string array in userCreate, one optional string in userImport, and a required
// string in the group shapes. The Kind belongs to the row, not to the name.
inline constexpr const char* kGroupId = "groupid";
inline constexpr const char* kUserId = "userid";
inline constexpr const char* kGsoUser = "gsouser";
inline constexpr const char* kNoPwdPolicy = "nopwdpolicy";
// Shared by users, groups, actions, rules, resources, servers and domains; protected objects use
// objdesc instead.
inline constexpr const char* kDescription = "description";
inline constexpr const char* kAuthMech = "authmech";
inline constexpr const char* kAccountValid = "accountvalid";
inline constexpr const char* kPasswordValid = "passwordvalid";
inline constexpr const char* kRegistry = "registry";
// pattern and maxreturn make up kListing, which userList, userListDn, groupList and groupListDn
// share; maxreturn travels as an integer.
inline constexpr const char* kPattern = "pattern";
inline constexpr const char* kMaxReturn = "maxreturn";
inline constexpr const char* kGroupContainer = "groupcontainer";
// Both the policy set request's value and the attribute a policy get reply returns
// (Reply::String).
inline constexpr const char* kValue = "value";

// The authorization side: ACLs, actions, protected object policies, rules.
inline constexpr const char* kAclId = "aclid";
// Sent with objid by aclAttach. Rule attach uses name for the same purpose.
inline constexpr const char* kAclName = "aclname";
// The object's name in ACL, rule and object commands, and the reply attribute of aclFind,
// authzruleFind and objSpaceList. POP commands use objectid instead, and sameRequest treats the
// two as different.
inline constexpr const char* kObjId = "objid";
// Used only by the POP shapes kPopAttach and kByObjectId, and as popFind's reply attribute.
inline constexpr const char* kObjectId = "objectid";
// attributename and attributevalue are shared by the ACL, POP and object extended-attribute
// shapes. attributevalue is also the reply attribute of each ShowAttr row.
inline constexpr const char* kAttributeName = "attributename";
inline constexpr const char* kAttributeValue = "attributevalue";
// The reply attribute of aclListAttr, popListAttr and objectListAttr.
inline constexpr const char* kExtAttrNames = "extattrnames";
inline constexpr const char* kActionId = "actionid";
inline constexpr const char* kActionType = "actiontype";
inline constexpr const char* kGroupName = "groupname";
inline constexpr const char* kPopId = "popid";
// A rule's name in rule commands, a domain's name in domain commands, and the reply attribute of
// authzruleList and domainList.
inline constexpr const char* kName = "name";
// text carries a rule's text and reason its fail reason; both are required in their Mod shapes and
// optional only in kRuleCreate for reason.
inline constexpr const char* kText = "text";
inline constexpr const char* kReason = "reason";
// Records the client rewrites whole (ACL, POP) carry the revision the server gave them when read;
// a write whose revision is not the stored one is refused (the record changed in between).
inline constexpr const char* kRevision = "revision";

// Protected objects and access checks.
inline constexpr const char* kObjType = "objtype";
// Sent by objectCreate, objSpaceCreate and objectModSetDesc in place of description.
inline constexpr const char* kObjDesc = "objdesc";
inline constexpr const char* kObjPolicyAttach = "objpolicyattach";
inline constexpr const char* kOldName = "oldname";
inline constexpr const char* kNewName = "newname";
inline constexpr const char* kObjLocale = "objlocale";
// objindata is the optional attribute list of kObjectQuery; objoutdata and objresults are names of
// the reply side.
inline constexpr const char* kObjInData = "objindata";
inline constexpr const char* kObjOutData = "objoutdata";
inline constexpr const char* kObjResults = "objresults";
// The reply attribute of objectList, the children read by oxadmin_protobj_list3.
inline constexpr const char* kObjList = "objlist";
inline constexpr const char* kObjExists = "objexists";
// The one attribute of Kind Object, sent by objectAccess, the command any principal may run.
inline constexpr const char* kAccessObject = "accessobject";
inline constexpr const char* kObjResource = "objresource";
inline constexpr const char* kObjAccessPerm = "objaccessperm";
inline constexpr const char* kObjAppContext = "objappcontext";
inline constexpr const char* kObjStatus = "objstatus";
inline constexpr const char* kObjAuthzOutcome = "objauthzoutcome";
inline constexpr const char* kObjPermInfo = "objperminfo";

// Single sign-on: web resources, resource groups and the credentials kept for a user. A
// credential list reply carries resourceid, resourcetype, resourceuserid and resourcepassword as
// parallel multi-valued attributes, one index per credential.
inline constexpr const char* kResourceId = "resourceid";
inline constexpr const char* kResourceType = "resourcetype";
// resourceuserid and resourcepassword are sent by credential create and modify. A credential list
// reply carries them as parallel arrays, as the comment above describes.
inline constexpr const char* kResourceUserId = "resourceuserid";
inline constexpr const char* kResourcePassword = "resourcepassword";
inline constexpr const char* kResourceGroupId = "resourcegroupid";

// Servers and their tasks. A task reply reports its plug-in's status (0: success) as the integer
// attribute named "outdata" followed by azn_admin_svc_pluginstatus ("outdata_pluginstatus").
inline constexpr const char* kServerId = "serverid";
inline constexpr const char* kHost = "host";
// port travels as an integer, like mode and version, in the kServerRestore shape.
inline constexpr const char* kPort = "port";
inline constexpr const char* kMode = "mode";
inline constexpr const char* kVersion = "version";
inline constexpr const char* kListen = "listen";
inline constexpr const char* kTask = "task";
inline constexpr const char* kTasks = "tasks";
inline constexpr const char* kLocale = "locale";
// indata is optional in both server task shapes, so a task without input leaves it out.
inline constexpr const char* kInData = "indata";
inline constexpr const char* kOutData = "outdata";
inline constexpr const char* kResults = "results";

// Secure domains travel as name; the first administrator's password as password. A domain
// record reports its name and description as pobjid and pobjdesc.
inline constexpr const char* kPassword = "password";
// A domain record reports its name here, although domain requests send it as name.
inline constexpr const char* kPobjId = "pobjid";
inline constexpr const char* kPobjDesc = "pobjdesc";
}  // namespace oxattr

// Fixed texts of the single sign-on commands.
namespace oxsso {
// resourcetype of a credential: for a web resource or for a resource group. resourceCreate always
// sends the first.
inline constexpr const char* kWebResource = "Web Resource";
// The other resourcetype value, naming a credential kept for a resource group rather than for a
// single web resource.
inline constexpr const char* kResourceGroup = "Resource Group";
// resourceuserid of a credential change that leaves the back-end user id empty.
inline constexpr const char* kNoResourceUser = "-signon@%null";
}  // namespace oxsso

namespace oxcat {

// Thirteen families, each with a case in name(Family). Adding one here without a case there makes
// name() answer "?".
enum class Family : std::uint8_t {
    // Access holds only objectAccess; every other object command is in Objects.
    Configuration, Users, Groups, Policy, Acls, Actions, Pops, Rules, Objects, Access,
    SsoResources, Servers, Domains
};

// How an attribute travels. A string array is a string attribute with any number of values; an
// object attribute holds one record, or several (an object array).
enum class Kind : std::uint8_t { String, Integer, Boolean, StringArray, Object, AttrList };

// One positional entry of a request shape. sameRequest compares it by name text, kind and optional
// flag.
struct Attribute {
    // Always an oxattr constant in the shapes below; sameRequest compares its characters, not its
    // address.
    const char* name;
    // Decides how the value is encoded, and which values count as "none" when optional is set.
    Kind kind;
    // An optional attribute is left out when the sender has none: a string when it is empty, a
    // string array or an attribute list when none is given. Receivers treat its absence as "none".
    bool optional = false;
};

// Each StringArray or String row in the table names its replyAttribute, and every other row passes
// nullptr.
enum class Reply : std::uint8_t {
    None,          // status only
    WholePayload,  // the record itself (show commands)
    StringArray,   // the values of replyAttribute (list commands)
    String,        // one string value of replyAttribute (policy get commands)
};

// How the method hands back the reply: assigned to the caller's response and deleted, or
// returned to the caller, who deletes it (with a pointer to its payload where the reply is read).
enum class Shape : std::uint8_t { Assigned, Returned };

// Who may run a command. Administrators are the members of the domain's administrators group;
// "self" is the principal named by the request's loginid; management administrators are the
// administrators of the management domain, logged in there.
enum class Access : std::uint8_t { AnyPrincipal, Administrators, AdministratorsOrSelf, ManagementAdministrators };

// One row of kCommands. Rows are aggregate-initialised in member order, so a row that sets
// carriesRecord must also spell out shape, as aclSet and popModify do with kAssigned.
struct Command {
    // The key find() and indexOf() search by; codesAreUnique keeps it unique among rows.
    std::uint32_t code;
    const char* method;  // the commandProtocol method that sends it
    // Drives grouping only; name(Family) turns it into text.
    Family family;
    // Points into one of the request:: arrays, or is empty ({}) for rows that send nothing, such
    // as aclList, popList and serverList.
    std::span<const Attribute> request;  // in the order the method adds them
    Reply reply;
    // Tells the reader of a StringArray or String reply which attribute holds the values, for
    // example kAclId for aclList.
    const char* replyAttribute;  // for Reply::StringArray and Reply::String, else nullptr
    // Set per row, not derived from the reply kind.
    bool modifies;               // changes the server's store
    // Of all the rows, only adminShowConf and objectAccess take AnyPrincipal; userModPwd alone
    // takes AdministratorsOrSelf.
    Access access;
    const char* summary;         // one line for help texts
    // Only ACL rows set Returned; every other row keeps this default.
    Shape shape = Shape::Assigned;
    // The request's payload is the caller's whole record (ACL, POP) with the attributes added.
    bool carriesRecord = false;
};

// Request shapes, shared by the rows that send the same attributes.
namespace request {
using K = Kind;
// gsouser and nopwdpolicy are required booleans; groupid alone may be left out, when no groups are
// given.
inline constexpr Attribute kUserCreate[] = {{oxattr::kLoginId, K::String},
                                            {oxattr::kDn, K::String},
                                            {oxattr::kCn, K::String},
                                            {oxattr::kSn, K::String},
                                            {oxattr::kPwd, K::String},
                                            {oxattr::kGroupId, K::StringArray, true},
                                            {oxattr::kGsoUser, K::Boolean},
                                            {oxattr::kNoPwdPolicy, K::Boolean}};
// Unlike kUserCreate, groupid here is a single optional string, and there is no nopwdpolicy.
inline constexpr Attribute kUserImport[] = {{oxattr::kLoginId, K::String},
                                            {oxattr::kDn, K::String},
                                            {oxattr::kGroupId, K::String, true},
                                            {oxattr::kGsoUser, K::Boolean}};
inline constexpr Attribute kUserModDesc[] = {{oxattr::kLoginId, K::String}, {oxattr::kDescription, K::String}};
inline constexpr Attribute kUserModPwd[] = {{oxattr::kLoginId, K::String}, {oxattr::kPwd, K::String}};
inline constexpr Attribute kUserModAuthMech[] = {{oxattr::kLoginId, K::String}, {oxattr::kAuthMech, K::String}};
inline constexpr Attribute kUserModAccValid[] = {{oxattr::kLoginId, K::String}, {oxattr::kAccountValid, K::Boolean}};
inline constexpr Attribute kUserModPwdValid[] = {{oxattr::kLoginId, K::String},
                                                 {oxattr::kPasswordValid, K::Boolean}};
inline constexpr Attribute kUserModGsoUser[] = {{oxattr::kLoginId, K::String}, {oxattr::kGsoUser, K::Boolean}};
// registry decides whether the registry entry goes with the user, per the userDelete row's
// summary.
inline constexpr Attribute kUserDelete[] = {{oxattr::kLoginId, K::String}, {oxattr::kRegistry, K::Boolean}};
// kByLoginId and kByDn differ only in their name. sameRequest stops at the first character, 'l'
// against 'd', and returns false.
inline constexpr Attribute kByLoginId[] = {{oxattr::kLoginId, K::String}};
inline constexpr Attribute kByDn[] = {{oxattr::kDn, K::String}};
// Shared by the four pattern listings, whose rows differ only in code and reply attribute.
inline constexpr Attribute kListing[] = {{oxattr::kPattern, K::String}, {oxattr::kMaxReturn, K::Integer}};

// groupcontainer is required here and in kGroupImport, which drops cn.
inline constexpr Attribute kGroupCreate[] = {{oxattr::kGroupId, K::String},
                                             {oxattr::kDn, K::String},
                                             {oxattr::kCn, K::String},
                                             {oxattr::kGroupContainer, K::String}};
inline constexpr Attribute kGroupImport[] = {
    {oxattr::kGroupId, K::String}, {oxattr::kDn, K::String}, {oxattr::kGroupContainer, K::String}};
inline constexpr Attribute kGroupModDesc[] = {{oxattr::kGroupId, K::String}, {oxattr::kDescription, K::String}};
// Shared by groupModRemove and groupModAdd; the code alone tells the server which one it is.
inline constexpr Attribute kGroupMembers[] = {{oxattr::kGroupId, K::String}, {oxattr::kUserId, K::StringArray}};
inline constexpr Attribute kGroupDelete[] = {{oxattr::kGroupId, K::String}, {oxattr::kRegistry, K::Boolean}};
inline constexpr Attribute kByGroupId[] = {{oxattr::kGroupId, K::String}};

// Without userid a policy command addresses the global policy, with it that user's own value.
inline constexpr Attribute kPolicySet[] = {{oxattr::kValue, K::String}, {oxattr::kUserId, K::String, true}};
// With userid left out the request has no attributes at all, and the reply's value is the global
// one.
inline constexpr Attribute kPolicyGet[] = {{oxattr::kUserId, K::String, true}};

// Shared by aclShow, aclDelete, aclFind, aclCreate, aclSet, aclListAttr and aclShowAttrs. For
// aclSet, aclid is added to the caller's whole record.
inline constexpr Attribute kByAclId[] = {{oxattr::kAclId, K::String}};
// objid comes first, then aclname; kPopAttach has the opposite order (policy, then object).
inline constexpr Attribute kAclAttach[] = {{oxattr::kObjId, K::String}, {oxattr::kAclName, K::String}};
// Shared by aclDetach, objectAuthzruleDetach, objSpaceDelete, objectDelete, objectListAttr and
// objectShowAttrs.
inline constexpr Attribute kByObjId[] = {{oxattr::kObjId, K::String}};
// kAclAttr names one extended attribute; kAclAttrValue adds the value for set and single-value
// delete.
inline constexpr Attribute kAclAttr[] = {{oxattr::kAclId, K::String}, {oxattr::kAttributeName, K::String}};
inline constexpr Attribute kAclAttrValue[] = {
    {oxattr::kAclId, K::String}, {oxattr::kAttributeName, K::String}, {oxattr::kAttributeValue, K::String}};

// Sent by actionCreate for the primary group; kActionCreateGroup is the same three plus groupname.
inline constexpr Attribute kActionCreate[] = {
    {oxattr::kActionId, K::String}, {oxattr::kDescription, K::String}, {oxattr::kActionType, K::String}};
inline constexpr Attribute kByActionId[] = {{oxattr::kActionId, K::String}};
inline constexpr Attribute kByGroupName[] = {{oxattr::kGroupName, K::String}};
// Kept as its own array because sameRequest compares whole shapes: one extra entry already makes
// them differ by size.
inline constexpr Attribute kActionCreateGroup[] = {{oxattr::kActionId, K::String},
                                                   {oxattr::kDescription, K::String},
                                                   {oxattr::kActionType, K::String},
                                                   {oxattr::kGroupName, K::String}};
inline constexpr Attribute kActionDeleteGroup[] = {{oxattr::kActionId, K::String}, {oxattr::kGroupName, K::String}};

inline constexpr Attribute kByPopId[] = {{oxattr::kPopId, K::String}};
// popid first, then objectid, the reverse of kAclAttach's object-then-ACL order.
inline constexpr Attribute kPopAttach[] = {{oxattr::kPopId, K::String}, {oxattr::kObjectId, K::String}};
inline constexpr Attribute kByObjectId[] = {{oxattr::kObjectId, K::String}};
inline constexpr Attribute kPopAttr[] = {{oxattr::kPopId, K::String}, {oxattr::kAttributeName, K::String}};
inline constexpr Attribute kPopAttrValue[] = {
    {oxattr::kPopId, K::String}, {oxattr::kAttributeName, K::String}, {oxattr::kAttributeValue, K::String}};

// The two optional entries are left out when empty, which is how oxadmin_authzrule_create sends a
// NULL description or fail reason.
inline constexpr Attribute kRuleCreate[] = {{oxattr::kName, K::String},
                                            {oxattr::kText, K::String},
                                            {oxattr::kDescription, K::String, true},
                                            {oxattr::kReason, K::String, true}};
// Shared by authzruleDelete, authzruleShow, authzruleFind and domainShow.
inline constexpr Attribute kByName[] = {{oxattr::kName, K::String}};
inline constexpr Attribute kRuleText[] = {{oxattr::kName, K::String}, {oxattr::kText, K::String}};
inline constexpr Attribute kRuleReason[] = {{oxattr::kName, K::String}, {oxattr::kReason, K::String}};
inline constexpr Attribute kRuleDesc[] = {{oxattr::kName, K::String}, {oxattr::kDescription, K::String}};
// objid first, then the rule's name, mirroring kAclAttach.
inline constexpr Attribute kRuleAttach[] = {{oxattr::kObjId, K::String}, {oxattr::kName, K::String}};

// Shared by objSpaceCreate and objectCreate. objtype is an integer and objpolicyattach a boolean.
inline constexpr Attribute kObjectCreate[] = {{oxattr::kObjId, K::String},
                                              {oxattr::kObjType, K::Integer},
                                              {oxattr::kObjDesc, K::String},
                                              {oxattr::kObjPolicyAttach, K::Boolean}};
// Renaming names the object by oldname rather than objid.
inline constexpr Attribute kObjectRename[] = {{oxattr::kOldName, K::String}, {oxattr::kNewName, K::String}};
inline constexpr Attribute kObjectDesc[] = {{oxattr::kObjId, K::String}, {oxattr::kObjDesc, K::String}};
inline constexpr Attribute kObjectType[] = {{oxattr::kObjId, K::String}, {oxattr::kObjType, K::Integer}};
inline constexpr Attribute kObjectIspol[] = {{oxattr::kObjId, K::String}, {oxattr::kObjPolicyAttach, K::Boolean}};
inline constexpr Attribute kObjectAttr[] = {{oxattr::kObjId, K::String}, {oxattr::kAttributeName, K::String}};
inline constexpr Attribute kObjectAttrValue[] = {
    {oxattr::kObjId, K::String}, {oxattr::kAttributeName, K::String}, {oxattr::kAttributeValue, K::String}};
// Shared by objectShowV417, objectList, objectShow and objectListAndShow. objlocale is required,
// and objindata may be left out.
inline constexpr Attribute kObjectQuery[] = {
    {oxattr::kObjId, K::String}, {oxattr::kObjLocale, K::String}, {oxattr::kObjInData, K::AttrList, true}};
inline constexpr Attribute kObjectExists[] = {{oxattr::kObjId, K::String}, {oxattr::kObjLocale, K::String}};
// accessobject is a record, or several, so one request can ask about many objects.
inline constexpr Attribute kObjectAccess[] = {{oxattr::kAccessObject, K::Object}, {oxattr::kObjLocale, K::String}};

// resourcetype is sent even though, per oxsso, resourceCreate always sends "Web Resource".
inline constexpr Attribute kResourceCreate[] = {
    {oxattr::kResourceId, K::String}, {oxattr::kDescription, K::String}, {oxattr::kResourceType, K::String}};
inline constexpr Attribute kByResourceId[] = {{oxattr::kResourceId, K::String}};
// Order matters: the row lists attributes in the order the method adds them. Reordering this array
// without the method fails the compile-time comparison.
inline constexpr Attribute kResourceCredCreate[] = {{oxattr::kResourceId, K::String},
                                                    {oxattr::kResourceUserId, K::String},
                                                    {oxattr::kResourcePassword, K::String},
                                                    {oxattr::kResourceType, K::String},
                                                    {oxattr::kUserId, K::String}};
// Its order (resourceid, resourcetype, userid) differs from kResourceCredShow's (resourceid,
// userid, resourcetype), so the two cannot share one array; sameRequest compares position by
// position.
inline constexpr Attribute kResourceCredDelete[] = {
    {oxattr::kResourceId, K::String}, {oxattr::kResourceType, K::String}, {oxattr::kUserId, K::String}};
// Names the credential by resource, type and user, then the new back-end user id and password.
inline constexpr Attribute kResourceCredModify[] = {{oxattr::kResourceId, K::String},
                                                    {oxattr::kResourceType, K::String},
                                                    {oxattr::kUserId, K::String},
                                                    {oxattr::kResourceUserId, K::String},
                                                    {oxattr::kResourcePassword, K::String}};
// The single attribute of resourceCredList, which returns every credential of that user.
inline constexpr Attribute kByUserId[] = {{oxattr::kUserId, K::String}};
inline constexpr Attribute kResourceCredShow[] = {
    {oxattr::kResourceId, K::String}, {oxattr::kUserId, K::String}, {oxattr::kResourceType, K::String}};
// A resource group is created with its id and description only; members are added with
// kResourceGroupMember.
inline constexpr Attribute kResourceGroupCreate[] = {{oxattr::kResourceGroupId, K::String},
                                                     {oxattr::kDescription, K::String}};
inline constexpr Attribute kByResourceGroupId[] = {{oxattr::kResourceGroupId, K::String}};
inline constexpr Attribute kResourceGroupMember[] = {{oxattr::kResourceGroupId, K::String},
                                                     {oxattr::kResourceId, K::String}};

// Shared by serverShow and serverReplicate.
inline constexpr Attribute kByServerId[] = {{oxattr::kServerId, K::String}};
// Eight attributes, all required. port, mode and version are integers and listen is a boolean.
inline constexpr Attribute kServerRestore[] = {{oxattr::kServerId, K::String},
                                               {oxattr::kDescription, K::String},
                                               {oxattr::kUserId, K::String},
                                               {oxattr::kHost, K::String},
                                               {oxattr::kPort, K::Integer},
                                               {oxattr::kMode, K::Integer},
                                               {oxattr::kVersion, K::Integer},
                                               {oxattr::kListen, K::Boolean}};
// kServerTaskList is this shape without task.
inline constexpr Attribute kServerTask[] = {{oxattr::kServerId, K::String},
                                            {oxattr::kTask, K::String},
                                            {oxattr::kLocale, K::String},
                                            {oxattr::kInData, K::AttrList, true}};
inline constexpr Attribute kServerTaskList[] = {
    {oxattr::kServerId, K::String}, {oxattr::kLocale, K::String}, {oxattr::kInData, K::AttrList, true}};

// Creates the domain together with its first administrator (userid, password); description alone
// may be left out.
inline constexpr Attribute kDomainCreate[] = {{oxattr::kName, K::String},
                                              {oxattr::kUserId, K::String},
                                              {oxattr::kPassword, K::String},
                                              {oxattr::kDescription, K::String, true}};
// registry decides whether the domain's registry data is deleted too, per the domainDelete row's
// summary.
inline constexpr Attribute kDomainDelete[] = {{oxattr::kName, K::String}, {oxattr::kRegistry, K::Boolean}};
inline constexpr Attribute kDomainModDesc[] = {{oxattr::kName, K::String}, {oxattr::kDescription, K::String}};
}  // namespace request

namespace detail {
using F = Family;
using R = Reply;
using A = Access;
// Short names for the table rows. kAssigned exists so rows can name the default shape before
// setting carriesRecord.
inline constexpr A kAdmin = A::Administrators;
inline constexpr A kManagementAdmin = A::ManagementAdministrators;
inline constexpr Shape kReturned = Shape::Returned;
inline constexpr Shape kAssigned = Shape::Assigned;

// A pair of policy commands: set (value [, userid]) and get ([userid]) -> value.
#define OXCAT_POLICY(name, what)                                                                                    \
    Command{oxcmd::kPolicySet##name, "policySet" #name, F::Policy, request::kPolicySet, R::None, nullptr, true,     \
            kAdmin, "sets " what},                                                                                 \
    Command{oxcmd::kPolicyGet##name, "policyGet" #name, F::Policy, request::kPolicyGet, R::String, oxattr::kValue, \
            false, kAdmin, "reads " what}

// Each OXCAT_POLICY use expands to two rows. OXCAT_POLICY(MaxPasswordAge, "the maximum password
// age") gives code kPolicySetMaxPasswordAge, method "policySetMaxPasswordAge" and summary "sets
// the maximum password age", then the matching get row with reply attribute value.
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
    {oxcmd::kAclList, "aclList", F::Acls, {}, R::StringArray, oxattr::kAclId, false, kAdmin, "lists the ACLs",
     kReturned},
    {oxcmd::kAclShow, "aclShow", F::Acls, request::kByAclId, R::WholePayload, nullptr, false, kAdmin,
     "reads an ACL: description, entries, extended attributes and revision"},
    {oxcmd::kAclDelete, "aclDelete", F::Acls, request::kByAclId, R::None, nullptr, true, kAdmin,
     "deletes an ACL that is attached to no object", kReturned},
    {oxcmd::kAclFind, "aclFind", F::Acls, request::kByAclId, R::StringArray, oxattr::kObjId, false, kAdmin,
     "lists the objects an ACL is attached to", kReturned},
    {oxcmd::kAclCreate, "aclCreate", F::Acls, request::kByAclId, R::None, nullptr, true, kAdmin, "creates an ACL"},
    {oxcmd::kAclSet, "aclSet", F::Acls, request::kByAclId, R::None, nullptr, true, kAdmin,
     "replaces an ACL's description and entries with the record sent", kAssigned, true},
    {oxcmd::kAclAttach, "aclAttach", F::Acls, request::kAclAttach, R::None, nullptr, true, kAdmin,
     "attaches an ACL to an object", kReturned},
    {oxcmd::kAclDetach, "aclDetach", F::Acls, request::kByObjId, R::None, nullptr, true, kAdmin,
     "detaches the ACL of an object", kReturned},
    {oxcmd::kAclModSetAttr, "aclModSetAttr", F::Acls, request::kAclAttrValue, R::None, nullptr, true, kAdmin,
     "adds a value to an ACL's extended attribute", kReturned},
    {oxcmd::kAclModDelAttr, "aclModDelAttr", F::Acls, request::kAclAttr, R::None, nullptr, true, kAdmin,
     "deletes an ACL's extended attribute", kReturned},
    {oxcmd::kAclModDelAttrval, "aclModDelAttrval", F::Acls, request::kAclAttrValue, R::None, nullptr, true, kAdmin,
     "deletes one value of an ACL's extended attribute", kReturned},
    {oxcmd::kAclShowAttr, "aclShowAttr", F::Acls, request::kAclAttr, R::StringArray, oxattr::kAttributeValue, false,
     kAdmin, "reads the values of an ACL's extended attribute", kReturned},
    {oxcmd::kAclListAttr, "aclListAttr", F::Acls, request::kByAclId, R::StringArray, oxattr::kExtAttrNames, false,
     kAdmin, "lists the names of an ACL's extended attributes", kReturned},
    {oxcmd::kAclShowAttrs, "aclShowAttrs", F::Acls, request::kByAclId, R::WholePayload, nullptr, false, kAdmin,
     "reads every extended attribute of an ACL", kReturned},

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
     "replaces a protected object policy's settings with the record sent", kAssigned, true},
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

// Compares every pair of rows once (i less than j), at compile time only. Only codes are checked;
// method names and request shapes may repeat.
constexpr bool codesAreUnique() {
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
        for (std::size_t j = i + 1; j < std::size(kCommands); ++j)
            if (kCommands[i].code == kCommands[j].code) return false;
    return true;
}
// Adding a row with a code already in use stops the build here.
static_assert(codesAreUnique(), "two catalogue rows share a command code");
}  // namespace detail

// Every row, in code order within each family.
constexpr std::span<const Command> commands() { return detail::kCommands; }

// The largest size_t, which no index into kCommands can reach.
inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// The position of a code's row in commands(), or kNotFound. (Compile-time checks use this form:
// address comparisons are not constant expressions in every build.)
constexpr std::size_t indexOf(std::uint32_t code) {
    // A linear scan; because codes are unique, the first match is the only one.
    for (std::size_t i = 0; i < std::size(detail::kCommands); ++i)
        if (detail::kCommands[i].code == code) return i;
    return kNotFound;
}

// The row of a code; nullptr when the catalogue has none.
constexpr const Command* find(std::uint32_t code) {
    // The returned pointer refers to a constexpr array, so it stays valid for the whole program.
    const std::size_t i = indexOf(code);
    return i == kNotFound ? nullptr : &detail::kCommands[i];
}

// Whether two request shapes send the same attributes.
constexpr bool sameRequest(std::span<const Attribute> a, std::span<const Attribute> b) {
    // Shapes of different lengths never match, whatever their entries.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Kind and optional must agree before the names are compared.
        if (a[i].kind != b[i].kind || a[i].optional != b[i].optional) return false;
        const char* x = a[i].name;
        const char* y = b[i].name;
        // Walks both names while they agree. Comparing "name" with "names" stops at the end of
        // "name", where '\0' differs from 's', so the names count as different.
        while (*x && *x == *y) {
            ++x;
            ++y;
        }
        // Equal only when both names end together.
        if (*x != *y) return false;
    }
    return true;
}

// Administrative commands need membership of the domain's administrators group (or, for
// AdministratorsOrSelf, to name oneself).
constexpr bool administrative(const Command& c) { return c.access != Access::AnyPrincipal; }

// Gives the text used for a family, for example Family::Pops gives "protected object policies".
constexpr const char* name(Family f) {
    switch (f) {
        case Family::Configuration: return "configuration";
        case Family::Users: return "users";
        case Family::Groups: return "groups";
        case Family::Policy: return "policy";
        case Family::Acls: return "ACLs";
        case Family::Actions: return "actions";
        case Family::Pops: return "protected object policies";
        case Family::Rules: return "authorization rules";
        case Family::Objects: return "protected objects";
        case Family::Access: return "access checks";
        case Family::SsoResources: return "single sign-on";
        case Family::Servers: return "servers";
        case Family::Domains: return "secure domains";
    }
    // Reached only for a value outside the enumerators, such as one cast from a raw byte.
    return "?";
}

// Gives the text of a Kind, for example Kind::AttrList gives "attribute list".
constexpr const char* name(Kind k) {
    switch (k) {
        case Kind::String: return "string";
        case Kind::Integer: return "integer";
        case Kind::Boolean: return "boolean";
        case Kind::StringArray: return "string array";
        case Kind::Object: return "object";
        case Kind::AttrList: return "attribute list";
    }
    // Reached only for a value outside the six enumerators.
    return "?";
}

}  // namespace oxcat

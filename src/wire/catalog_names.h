// The wire vocabulary of the command catalogue (commands/catalog.h): command codes, attribute
// names and the fixed texts some requests carry. Standard headers only.
#pragma once

#include <cstdint>

// Command codes (unsigned 32-bit on the wire; every code fits in 16 bits).
namespace oxcmd {
inline constexpr std::uint32_t kAdminShowConf = 13400;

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
inline constexpr std::uint32_t kUserModGsoUser = 13425;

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

inline constexpr std::uint32_t kAclList = 13000;
inline constexpr std::uint32_t kAclShow = 13001;
inline constexpr std::uint32_t kAclDelete = 13003;
inline constexpr std::uint32_t kAclFind = 13005;
inline constexpr std::uint32_t kAclCreate = 13020;
inline constexpr std::uint32_t kAclSet = 13021;
inline constexpr std::uint32_t kAclAttach = 13120;  // also sent as objectACLAttach
inline constexpr std::uint32_t kAclDetach = 13121;  // also sent as objectACLDetach
inline constexpr std::uint32_t kAclModSetAttr = 13123;
inline constexpr std::uint32_t kAclModDelAttr = 13124;
inline constexpr std::uint32_t kAclModDelAttrval = 13125;
inline constexpr std::uint32_t kAclShowAttr = 13126;
inline constexpr std::uint32_t kAclListAttr = 13127;
inline constexpr std::uint32_t kAclShowAttrs = 13134;

inline constexpr std::uint32_t kActionCreate = 13007;
inline constexpr std::uint32_t kActionDelete = 13008;
inline constexpr std::uint32_t kActionGroupList = 13009;
inline constexpr std::uint32_t kActionGroupCreate = 13010;
inline constexpr std::uint32_t kActionGroupDelete = 13011;
inline constexpr std::uint32_t kActionListGroup = 13012;
inline constexpr std::uint32_t kActionCreateGroup = 13013;
inline constexpr std::uint32_t kActionDeleteGroup = 13014;

inline constexpr std::uint32_t kPopCreate = 13700;
inline constexpr std::uint32_t kPopDelete = 13701;
inline constexpr std::uint32_t kPopList = 13704;
inline constexpr std::uint32_t kPopAttach = 13705;
inline constexpr std::uint32_t kPopDetach = 13706;
inline constexpr std::uint32_t kPopFind = 13707;
inline constexpr std::uint32_t kPopModify = 13708;
inline constexpr std::uint32_t kPopShow = 13709;
inline constexpr std::uint32_t kPopModSetAttr = 13128;
inline constexpr std::uint32_t kPopModDelAttr = 13129;
inline constexpr std::uint32_t kPopModDelAttrval = 13130;
inline constexpr std::uint32_t kPopShowAttr = 13131;
inline constexpr std::uint32_t kPopListAttr = 13132;
inline constexpr std::uint32_t kPopShowAttrs = 13135;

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
inline constexpr std::uint32_t kObjectShowV417 = 13136;
inline constexpr std::uint32_t kObjectList = 13137;  // also sent as objList
inline constexpr std::uint32_t kObjectExists = 13139;
inline constexpr std::uint32_t kObjectAccess = 13140;  // also sent as objectMultiAccess
inline constexpr std::uint32_t kObjectShow = 13141;
inline constexpr std::uint32_t kObjectListAndShow = 13142;
inline constexpr std::uint32_t kObjectAccessAs = 13143;  // objectAccess decided for a named user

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

inline constexpr std::uint32_t kServerShow = 13200;
inline constexpr std::uint32_t kServerRestore = 13201;
inline constexpr std::uint32_t kServerList = 13203;
inline constexpr std::uint32_t kServerPerformTask = 13204;
inline constexpr std::uint32_t kServerGetTaskList = 13205;
inline constexpr std::uint32_t kServerReplicate = 13206;
// Replicas of the policy (docs/replication.md): a whole generation, and the changes since one.
inline constexpr std::uint32_t kPolicySnapshot = 13220;
inline constexpr std::uint32_t kPolicyChanges = 13221;

inline constexpr std::uint32_t kCfgConfigureServer = 13800;
inline constexpr std::uint32_t kCfgUnconfigureServer = 13801;
inline constexpr std::uint32_t kCfgRenewCertificate = 13802;
// The local configuration commands: carried out in the caller's process by a local context,
// except cfgRemoveValue, which the management server also answers for its own file.
inline constexpr std::uint32_t kCfgChgListeningPort = 13803;
inline constexpr std::uint32_t kCfgChgListeningMode = 13804;
inline constexpr std::uint32_t kCfgChgKeyfilePwd = 13805;
inline constexpr std::uint32_t kCfgChgSslTimeoutVal = 13806;
inline constexpr std::uint32_t kCfgSetApplDefinedCert = 13807;
inline constexpr std::uint32_t kCfgAddAuthznReplica = 13808;
inline constexpr std::uint32_t kCfgChgAuthznReplica = 13809;
inline constexpr std::uint32_t kCfgRmvAuthznReplica = 13810;
inline constexpr std::uint32_t kCfgGetValue = 13811;
inline constexpr std::uint32_t kCfgSetValue = 13812;
inline constexpr std::uint32_t kCfgRemoveValue = 13813;

inline constexpr std::uint32_t kDomainCreate = 13900;
inline constexpr std::uint32_t kDomainDelete = 13901;
inline constexpr std::uint32_t kDomainModDesc = 13902;
inline constexpr std::uint32_t kDomainShow = 13903;
inline constexpr std::uint32_t kDomainList = 13904;
}  // namespace oxcmd

// Attribute names of requests and replies (attributes travel without a scope).
namespace oxattr {
inline constexpr const char* kLoginId = "loginid";
inline constexpr const char* kDn = "dn";
inline constexpr const char* kCn = "cn";
inline constexpr const char* kSn = "sn";
inline constexpr const char* kPwd = "pwd";
inline constexpr const char* kGroupId = "groupid";
inline constexpr const char* kUserId = "userid";
inline constexpr const char* kGsoUser = "gsouser";
inline constexpr const char* kNoPwdPolicy = "nopwdpolicy";
inline constexpr const char* kDescription = "description";
inline constexpr const char* kAuthMech = "authmech";
inline constexpr const char* kAccountValid = "accountvalid";
inline constexpr const char* kPasswordValid = "passwordvalid";
inline constexpr const char* kRegistry = "registry";
inline constexpr const char* kPattern = "pattern";
inline constexpr const char* kMaxReturn = "maxreturn";
inline constexpr const char* kGroupContainer = "groupcontainer";
inline constexpr const char* kValue = "value";

// The authorization side: ACLs, actions, protected object policies, rules.
inline constexpr const char* kAclId = "aclid";
inline constexpr const char* kAclName = "aclname";
inline constexpr const char* kObjId = "objid";
inline constexpr const char* kObjectId = "objectid";
inline constexpr const char* kAttributeName = "attributename";
inline constexpr const char* kAttributeValue = "attributevalue";
inline constexpr const char* kExtAttrNames = "extattrnames";
inline constexpr const char* kActionId = "actionid";
inline constexpr const char* kActionType = "actiontype";
inline constexpr const char* kGroupName = "groupname";
inline constexpr const char* kPopId = "popid";
inline constexpr const char* kName = "name";
inline constexpr const char* kText = "text";
inline constexpr const char* kReason = "reason";
// Records the client rewrites whole (ACL, POP) carry the revision the server gave them when read;
// a write whose revision is not the stored one is refused (the record changed in between).
inline constexpr const char* kRevision = "revision";

// Protected objects and access checks.
inline constexpr const char* kObjType = "objtype";
inline constexpr const char* kObjDesc = "objdesc";
inline constexpr const char* kObjPolicyAttach = "objpolicyattach";
inline constexpr const char* kOldName = "oldname";
inline constexpr const char* kNewName = "newname";
inline constexpr const char* kObjLocale = "objlocale";
inline constexpr const char* kObjInData = "objindata";
inline constexpr const char* kObjOutData = "objoutdata";
inline constexpr const char* kObjResults = "objresults";
inline constexpr const char* kObjList = "objlist";
inline constexpr const char* kObjExists = "objexists";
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
inline constexpr const char* kResourceUserId = "resourceuserid";
inline constexpr const char* kResourcePassword = "resourcepassword";
inline constexpr const char* kResourceGroupId = "resourcegroupid";

// Servers and their tasks. A task reply reports its plug-in's status (0: success) as the integer
// attribute named "outdata" followed by azn_admin_svc_pluginstatus ("outdata_pluginstatus").
inline constexpr const char* kServerId = "serverid";
inline constexpr const char* kHost = "host";
inline constexpr const char* kPort = "port";
inline constexpr const char* kMode = "mode";
inline constexpr const char* kVersion = "version";
inline constexpr const char* kListen = "listen";
inline constexpr const char* kTask = "task";
inline constexpr const char* kTasks = "tasks";
inline constexpr const char* kLocale = "locale";
inline constexpr const char* kInData = "indata";
inline constexpr const char* kOutData = "outdata";
inline constexpr const char* kResults = "results";

// Policy replication: the replica's generation (decimal text: generations outgrow 32 bits) and
// how long the server may wait for a newer one (seconds); the reply's encoded rows or changes.
inline constexpr const char* kGeneration = "generation";
inline constexpr const char* kWait = "wait";
inline constexpr const char* kPolicyFormat = "policy_format";  // "snapshot", "changes" or "current"
inline constexpr const char* kPolicyData = "policy_data";

// Configuring an application server into the domain: the request names it and carries its
// certificate request (Base64 DER); the reply carries what the server's key database and
// configuration file need.
inline constexpr const char* kServerName = "server_name";
inline constexpr const char* kHostName = "host_name";
inline constexpr const char* kServerPwd = "server_pwd";
inline constexpr const char* kCertRequestIn = "cert_request_in";
inline constexpr const char* kLocal = "local";
inline constexpr const char* kGroupList = "group_list";
inline constexpr const char* kServerDn = "server_dn";
inline constexpr const char* kCaCert = "CA_cert";
inline constexpr const char* kSignedCertReq = "signed_certreq";
inline constexpr const char* kAznServerName = "azn_server_name";
inline constexpr const char* kRvServerName = "rv_server_name";

// Secure domains travel as name; the first administrator's password as password. A domain
// record reports its name and description as pobjid and pobjdesc.
inline constexpr const char* kPassword = "password";
inline constexpr const char* kPobjId = "pobjid";
inline constexpr const char* kPobjDesc = "pobjdesc";
inline constexpr const char* kConfFile = "conf_file";
inline constexpr const char* kPwdLife = "pwd_life";
inline constexpr const char* kSslTimeout = "ssl_timeout";
inline constexpr const char* kApplCertFile = "applcert_file";
inline constexpr const char* kApplCertLabel = "applcert_label";
inline constexpr const char* kRank = "rank";
inline constexpr const char* kStanza = "stanza";
inline constexpr const char* kKey = "key";
inline constexpr const char* kAppend = "append";
inline constexpr const char* kObfuscate = "obfuscate";
// The registry flags of the configuration reply (adminShowConf): "TRUE" exactly marks the
// registry the server runs.
inline constexpr const char* kRegistryLdap = "LDAP";
inline constexpr const char* kRegistryActiveDirectory = "active_directory";
inline constexpr const char* kRegistryActiveDirectoryMultidomain = "active_directory_multidomain";
inline constexpr const char* kRegistryKeystone = "Keystone";
}  // namespace oxattr

// Fixed texts of the single sign-on commands.
namespace oxsso {
// resourcetype of a credential: for a web resource or for a resource group. resourceCreate always
// sends the first.
inline constexpr const char* kWebResource = "Web Resource";
inline constexpr const char* kResourceGroup = "Resource Group";
// resourceuserid of a credential change that leaves the back-end user id empty.
inline constexpr const char* kNoResourceUser = "-signon@%null";
}  // namespace oxsso

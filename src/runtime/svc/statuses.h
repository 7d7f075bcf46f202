// The statuses this system reports, each defined once: the message catalogue's codes
// (docs/status-codes.md lists each with its text). Conditions that already had a code in the
// catalogue keep it.
#pragma once

#include <cstdint>

namespace oxstatus {

// Shared by the library, the transport and the servers.
inline constexpr std::uint32_t kInvalidArgument = 0x1005B38Au;
inline constexpr std::uint32_t kNotBound = 0x10652097u;          // a call before a successful bind
inline constexpr std::uint32_t kUnknownPrincipal = 0x1065212Fu;  // a credential names no existing user
inline constexpr std::uint32_t kLoginRefused = 0x1354A420u;      // unknown user, wrong password, disabled account
inline constexpr std::uint32_t kUserExists = 0x14C01259u;
inline constexpr std::uint32_t kUserUnknown = 0x14C012F7u;
inline constexpr std::uint32_t kGroupUnknown = 0x14C012F8u;
inline constexpr std::uint32_t kKeyOperationFailed = 0x15E3A075u;
inline constexpr std::uint32_t kObjectExists = 0x1005B1CCu;    // a DN (registry entry) that is taken
inline constexpr std::uint32_t kObjectUnknown = 0x1005B300u;   // no registry entry with that DN
inline constexpr std::uint32_t kAlreadyMember = 0x14C0179Eu;
inline constexpr std::uint32_t kProtectedObjectUnknown = 0x14C0139Bu;
inline constexpr std::uint32_t kAclUnknown = 0x14C01431u;
inline constexpr std::uint32_t kAclExists = 0x14C01432u;
inline constexpr std::uint32_t kAclAttached = 0x14C01433u;  // an ACL to delete is still attached
inline constexpr std::uint32_t kPopUnknown = 0x14C01434u;
inline constexpr std::uint32_t kPopExists = 0x14C01435u;
inline constexpr std::uint32_t kRuleUnknown = 0x14C01436u;

// The server's own.
inline constexpr std::uint32_t kUnknownCommand = 0x15E40001u;
inline constexpr std::uint32_t kNotAuthorized = 0x15E40002u;
inline constexpr std::uint32_t kCredentialInvalid = 0x15E40003u;  // malformed, or not signed by this server
inline constexpr std::uint32_t kCredentialExpired = 0x15E40004u;
inline constexpr std::uint32_t kMayNotDelegate = 0x15E40005u;
inline constexpr std::uint32_t kStoreFailure = 0x15E40006u;
inline constexpr std::uint32_t kStoreTooNew = 0x15E40007u;
inline constexpr std::uint32_t kAuthnMethodUnsupported = 0x15E40008u;
inline constexpr std::uint32_t kDomainUnknown = 0x15E40009u;
inline constexpr std::uint32_t kConfigInvalid = 0x15E4000Au;
inline constexpr std::uint32_t kDomainExists = 0x15E4000Bu;
inline constexpr std::uint32_t kMasterKeyUnusable = 0x15E4000Cu;
inline constexpr std::uint32_t kFileNotWritten = 0x15E4000Du;
// Password rules (policy_enforcement.h), one status per rule so that a caller can say which.
inline constexpr std::uint32_t kPasswordTooShort = 0x15E40010u;
inline constexpr std::uint32_t kPasswordFewAlphas = 0x15E40011u;
inline constexpr std::uint32_t kPasswordFewNonAlphas = 0x15E40012u;
inline constexpr std::uint32_t kPasswordRepeats = 0x15E40013u;
inline constexpr std::uint32_t kPasswordFewDifferent = 0x15E40014u;
inline constexpr std::uint32_t kPasswordSpaces = 0x15E40015u;
// Bind refusals after the password (or, for a lockout, the account) was checked.
inline constexpr std::uint32_t kAccountLocked = 0x15E40016u;
inline constexpr std::uint32_t kAccountExpired = 0x15E40017u;
inline constexpr std::uint32_t kPasswordExpired = 0x15E40018u;
inline constexpr std::uint32_t kOutsideAccessTime = 0x15E40019u;
// A user or group id, DN or other name that the directory does not accept.
inline constexpr std::uint32_t kNameInvalid = 0x15E4001Au;
// A policy value text that does not have its policy's form.
inline constexpr std::uint32_t kPolicyValueInvalid = 0x15E4001Bu;
// Authorization policy (docs/authorization.md). Refusals that can say more carry the detail in
// their message text after the catalogue's.
// A whole-record write (aclSet, popModify) whose revision is not the stored one.
inline constexpr std::uint32_t kRecordChanged = 0x15E40020u;
inline constexpr std::uint32_t kAclEntriesInvalid = 0x15E40021u;
inline constexpr std::uint32_t kPermissionInvalid = 0x15E40022u;
inline constexpr std::uint32_t kPopValueInvalid = 0x15E40023u;
// An action, or a group holding one, that a stored ACL entry grants.
inline constexpr std::uint32_t kActionInUse = 0x15E40024u;
inline constexpr std::uint32_t kPrimaryGroupFixed = 0x15E40025u;
inline constexpr std::uint32_t kRuleTextInvalid = 0x15E40026u;
inline constexpr std::uint32_t kPopAttached = 0x15E40027u;
inline constexpr std::uint32_t kRuleAttached = 0x15E40028u;
inline constexpr std::uint32_t kNotPolicyAttachable = 0x15E40029u;
// Protected objects and access checks (docs/authorization.md).
inline constexpr std::uint32_t kObjectHasChildren = 0x15E40030u;   // objectDelete of an object with objects below
inline constexpr std::uint32_t kNotObjectSpace = 0x15E40031u;      // objSpaceDelete of a plain object
inline constexpr std::uint32_t kObjectHasPolicy = 0x15E40032u;     // refusing policy while some is attached
inline constexpr std::uint32_t kRootObjectFixed = 0x15E40033u;     // renaming or deleting "/"
inline constexpr std::uint32_t kMoveBelowItself = 0x15E40034u;     // renaming an object to a name below it
inline constexpr std::uint32_t kAccessBatchTooLarge = 0x15E40035u; // more access requests than one call may hold
// Secure domains (docs/oxmgrd.md, "Secure domains").
inline constexpr std::uint32_t kDomainNameInvalid = 0x15E40040u;      // not a name isValidDomainName accepts
inline constexpr std::uint32_t kDomainNameTaken = 0x15E40041u;        // domainCreate of an existing domain's name
inline constexpr std::uint32_t kManagementDomainFixed = 0x15E40042u;  // domainDelete of the management domain
inline constexpr std::uint32_t kDomainDeleted = 0x15E40043u;          // a command on a session of a deleted domain

// Single sign-on (docs/oxmgrd.md, "Single sign-on") and servers and their tasks ("Servers and
// tasks"). The two task statuses travel as the plug-in status of an ok reply, not as messages.
inline constexpr std::uint32_t kSsoResourceUnknown = 0x15E40050u;
inline constexpr std::uint32_t kSsoResourceExists = 0x15E40051u;
inline constexpr std::uint32_t kSsoGroupUnknown = 0x15E40052u;
inline constexpr std::uint32_t kSsoGroupExists = 0x15E40053u;
inline constexpr std::uint32_t kSsoCredentialUnknown = 0x15E40054u;
inline constexpr std::uint32_t kSsoCredentialExists = 0x15E40055u;
inline constexpr std::uint32_t kNotSsoUser = 0x15E40056u;
inline constexpr std::uint32_t kSsoTypeInvalid = 0x15E40057u;
inline constexpr std::uint32_t kSsoAlreadyMember = 0x15E40058u;
inline constexpr std::uint32_t kSsoNotMember = 0x15E40059u;
inline constexpr std::uint32_t kServerUnknown = 0x15E4005Au;
inline constexpr std::uint32_t kServerUnreachable = 0x15E4005Bu;
inline constexpr std::uint32_t kTaskUnknown = 0x15E4005Cu;
inline constexpr std::uint32_t kTaskInvalid = 0x15E4005Du;
inline constexpr std::uint32_t kSsoPasswordUnreadable = 0x15E4005Eu;

// Running as a service and the operator's tools (docs/server-guide.md).
inline constexpr std::uint32_t kAlreadyServing = 0x15E40060u;  // another oxmgrd holds the data directory's lock
inline constexpr std::uint32_t kCheckFailed = 0x15E40061u;     // oxmgrd check found problems
// Safety rails (docs/oxmgrd.md, "Safety rails").
inline constexpr std::uint32_t kAdministratorsGroupFixed = 0x15E40062u;  // groupDelete of administrators
inline constexpr std::uint32_t kLastAdministrator = 0x15E40063u;         // would leave no administrator who can log in
// A warning on an ok reply: a directory listing held names back (docs/oxmgrd.md, "Listing patterns").
inline constexpr std::uint32_t kListCut = 0x15E40064u;
// A bind refused before its password was tried: too many failed binds from the address or for the
// account (login_throttle.h).
inline constexpr std::uint32_t kLoginThrottled = 0x15E40065u;
// Login sessions (login_sessions.h): given at bind in place of the password.
inline constexpr std::uint32_t kSessionExpired = 0x15E40070u;
inline constexpr std::uint32_t kSessionRefused = 0x15E40071u;
// Configuring application servers into the domain (server_config_commands.cpp).
inline constexpr std::uint32_t kServerConfigured = 0x15E40080u;    // the server, or its account, exists
inline constexpr std::uint32_t kCertRequestInvalid = 0x15E40081u;  // not Base64 DER, or not signed by its key
inline constexpr std::uint32_t kNoIssuingCa = 0x15E40082u;         // this server holds no CA to sign with
inline constexpr std::uint32_t kServerIsSelf = 0x15E40083u;        // the management server's own registration
// A store on a database server (store/postgresql/).
inline constexpr std::uint32_t kStoreConnectionLost = 0x15E40090u;   // the database could not be reached
inline constexpr std::uint32_t kStoreLocationRefused = 0x15E40091u;  // a password in the connection string, ...
// Every connection to the domain's store stayed lent for store-connection-wait (domain_stores.h).
inline constexpr std::uint32_t kStoreBusy = 0x15E40092u;
// cfgRemoveValue on oxmgrd.conf: a key that has no default to fall back to (or another stanza's).
inline constexpr std::uint32_t kConfigKeyFixed = 0x15E400A0u;


}  // namespace oxstatus

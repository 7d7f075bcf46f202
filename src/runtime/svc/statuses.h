// Every status and catalogue message code of this system, each defined once with its name and its
// text: X(name, code, text). From this one list come the constants oxstatus::kName below and the
// message catalogue's entries (catalog.cpp), so a code cannot have two names, and a name cannot
// lose its text. docs/status-codes.md documents each code with its text (a unit test compares
// them); a text with % conversions is a printf format whose arguments are listed there.
//
// Rows stay ordered by code: the catalogue looks codes up by binary search, and catalog.cpp checks
// the order (and that no code comes twice) at compile time. Codes are the catalogue's and never
// change; a new condition gets a new code. Standard headers only: the command-line tool and the
// servers include this without the library.
#pragma once

#include <cstdint>

#define OX_STATUSES(X) \
    /* Arguments and objects, shared by the library, the transport and the servers. */ \
    /* kObjectExists: a DN (registry entry) that is taken. */ \
    X(kObjectExists, 0x1005B1CCu, "The object already exists.") \
    /* kObjectUnknown: no registry entry with that DN. */ \
    X(kObjectUnknown, 0x1005B300u, "The object does not exist.") \
    X(kInvalidArgument, 0x1005B38Au, "An argument is missing or is not valid.") \
    \
    /* The command encoding, the transport, its configuration (rv.conf) and key databases. */ \
    X(kEmptyReply, 0x10652064u, "The management server sent an empty reply.") \
    X(kCredentialNotStored, 0x10652065u, "The delegated credential could not be stored.") \
    X(kDecodeTruncated, 0x10652070u, "The message could not be decoded: it ends before its contents do.") \
    X(kDecodeTooDeep, 0x10652071u, "The message could not be decoded: its records are nested too deeply.") \
    X(kDecodeTooLarge, 0x10652072u, "The message could not be decoded: it is larger than allowed.") \
    /* kDecodeBadVersion: wrong magic or an unknown version. */ \
    X(kDecodeBadVersion, 0x10652073u, "The message could not be decoded: it is not in a supported format version.") \
    X(kDecodeInvalid, 0x10652074u, "The message could not be decoded: it holds a value that is not valid.") \
    X(kClientConfigUnreadable, 0x10652080u, "The client configuration file could not be read.") \
    X(kClientConfigValueInvalid, 0x10652081u, "The client configuration file holds a value that is not valid.") \
    X(kClientConfigNotStanza, 0x10652082u, "The client configuration file is not a valid stanza file.") \
    X(kCannotConnect, 0x10652090u, "The management server could not be reached.") \
    X(kHandshakeFailed, 0x10652091u, "The secure connection failed: the TLS handshake did not complete or a certificate was refused.") \
    X(kNameMismatch, 0x10652092u, "The management server's certificate does not name the configured host.") \
    X(kTimedOut, 0x10652093u, "The management server did not answer within the time-out.") \
    X(kClosed, 0x10652094u, "The connection to the management server was closed.") \
    X(kFrameTooLarge, 0x10652095u, "The message is larger than the transport allows.") \
    X(kProtocolError, 0x10652096u, "The transport received a frame it does not understand, or the server could not handle the request.") \
    /* kNotBound: a call before a successful bind. */ \
    X(kNotBound, 0x10652097u, "The connection is not bound to a user.") \
    /* kKeyDbUnreadable: missing, damaged, or wrong password. */ \
    X(kKeyDbUnreadable, 0x10652098u, "The key database could not be loaded.") \
    X(kStashInvalid, 0x10652099u, "The stash file of the key database could not be read or is not valid.") \
    X(kKeyDbUnwritable, 0x1065209Au, "The key database or its stash file could not be written.") \
    /* kStashExposed: stash open to group or others. */ \
    X(kStashExposed, 0x1065209Bu, "The stash file can be read or written by users other than its owner.") \
    /* kKeyDbIncomplete: no personal key/cert or no CA certificate. */ \
    X(kKeyDbIncomplete, 0x1065209Cu, "The key database lacks the key, certificate or CA certificate the transport needs.") \
    X(kCannotListen, 0x1065209Du, "The management server could not listen on its address and port.") \
    X(kOutcomeUnknown, 0x1065209Eu, "The connection to the management server was lost after the command was sent: whether it was carried out is not known.") \
    X(kCertInvalid, 0x106520A0u, "The certificate or certificate request is not valid or does not belong to this key database.") \
    X(kKeyLabelUnknown, 0x106520A1u, "The key database holds no key or certificate with that label.") \
    X(kKeyDbExists, 0x106520A2u, "A key database already exists under that name.") \
    X(kNoRandom, 0x106520A3u, "No random numbers could be had for a key or password.") \
    /* kUnknownPrincipal: a credential names no existing user. */ \
    X(kUnknownPrincipal, 0x1065212Fu, "The principal named in the request is not known.") \
    \
    /* Login. */ \
    /* kLoginRefused: the transport's bind refusal (unknown user, wrong password, disabled account). */ \
    X(kLoginRefused, 0x1354A420u, "The user ID or password is not valid.") \
    /* kLoginFailed: what the library reports for kLoginRefused. */ \
    X(kLoginFailed, 0x1354A426u, "Login failed: the user ID or password is not valid.") \
    \
    /* Commands. */ \
    X(kNotHandled, 0x14C0112Du, "No configuration handler accepted the command.") \
    X(kPluginFailed, 0x14C011CEu, "The administration service plug-in reported a failure; its status follows.") \
    X(kUserExists, 0x14C01259u, "The user already exists.") \
    X(kUserUnknown, 0x14C012F7u, "The user does not exist.") \
    X(kGroupUnknown, 0x14C012F8u, "The group does not exist.") \
    X(kProtectedObjectUnknown, 0x14C0139Bu, "The protected object does not exist.") \
    X(kAclUnknown, 0x14C01431u, "The ACL does not exist.") \
    X(kAclExists, 0x14C01432u, "The ACL already exists.") \
    X(kAclAttached, 0x14C01433u, "The ACL is attached to a protected object and cannot be deleted.") \
    X(kPopUnknown, 0x14C01434u, "The protected object policy does not exist.") \
    X(kPopExists, 0x14C01435u, "The protected object policy already exists.") \
    X(kRuleUnknown, 0x14C01436u, "The authorization rule does not exist.") \
    X(kAlreadyMember, 0x14C0179Eu, "The user is already a member of the group.") \
    X(kNotSupported, 0x14C521ADu, "The operation is not supported by this kind of context.") \
    /* kNoSessions, like kExpiryOutOfRange: a setting the library refuses before sending. */ \
    X(kNoSessions, 0x14C52B60u, "The number of concurrent web sessions must be greater than 0, or unlimited, or displace.") \
    \
    /* Display texts of the command-line toolkit (not statuses). */ \
    X(kMsgYes, 0x14C52FD8u, "yes") \
    X(kMsgNo, 0x14C52FD9u, "no") \
    X(kMsgLevel, 0x14C52FDEu, "Level:") \
    X(kMsgNetwork, 0x14C52FDFu, "Network:") \
    X(kMsgNetmask, 0x14C52FE0u, "Netmask:") \
    X(kMsgAnyOtherNetwork, 0x14C52FE1u, "Any other network") \
    X(kMsgForbidden, 0x14C52FE2u, "Forbidden") \
    \
    /* Settings the library refuses before sending. */ \
    X(kExpiryOutOfRange, 0x14C52FEBu, "The account expiry date must lie between now and the end of 2035.") \
    \
    /* Configuration of application servers, local configuration files and replicas. */ \
    /* kCfgFileLogged, kKdbExistsLogged, kKeyFileSetLogged: texts for the configuration log. */ \
    X(kCfgFileLogged, 0x15E3A003u, "The configuration file %s could not be opened.") \
    X(kKeyPathNotWritable, 0x15E3A006u, "The directory or file %s is missing or cannot be written.") \
    X(kNoInstallRoot, 0x15E3A009u, "The installation directory could not be determined.") \
    X(kKeyFileCannotOpen, 0x15E3A021u, "The file %s could not be opened for reading and writing.") \
    X(kKeyFileMissing, 0x15E3A033u, "The key database or stash file %s does not exist.") \
    X(kReplicaListed, 0x15E3A039u, "The replica is already listed.") \
    X(kReplicaNotListed, 0x15E3A03Au, "The replica is not listed.") \
    X(kRegistryUnknown, 0x15E3A03Cu, "The user registry of this installation could not be determined.") \
    X(kKeyCallFailed, 0x15E3A03Du, "The key management call %s failed with code 0x%lx.") \
    /* kMsgMessageId: a display text, the console's second line of an error message. */ \
    X(kMsgMessageId, 0x15E3A04Fu, "Message ID: 0x%08x") \
    X(kNoKeyFile, 0x15E3A054u, "The configuration file %s names no key database.") \
    X(kFipsUnreadable, 0x15E3A055u, "The client configuration file could not be read to find the FIPS mode.") \
    X(kDceRegistry, 0x15E3A056u, "This user registry is not supported.") \
    X(kKdbExistsLogged, 0x15E3A065u, "The server %s is already configured: the key database %s exists.") \
    X(kKeyFilesFailed, 0x15E3A074u, "The key database files could not be created or written.") \
    X(kKeyOperationFailed, 0x15E3A075u, "A key management operation failed.") \
    X(kCfgFileFailed, 0x15E3A076u, "The server's configuration file could not be opened or written.") \
    X(kKeyFileSetLogged, 0x15E3A077u, "%s") \
    X(kAlreadyConfigured, 0x15E3A078u, "The server is already configured.") \
    X(kListenWithoutPort, 0x15E3A07Au, "A listening port must be given when listening is enabled.") \
    X(kAdminSvcNeedsPort, 0x15E3A086u, "The server already has administration services configured; a listening port is required.") \
    X(kKeyFilesMissing, 0x15E3A08Cu, "The key database or its stash file is missing.") \
    X(kStanzaFileUnusable, 0x15E3A09Du, "The configuration file could not be read or written.") \
    X(kStanzaEntryMissing, 0x15E3A09Eu, "A required entry is missing from the configuration file.") \
    X(kStanzaDataInvalid, 0x15E3A09Fu, "The configuration file holds data that is not valid.") \
    X(kStanzaFileFailed, 0x15E3A0A0u, "The configuration file could not be processed.") \
    X(kAccountNameInvalid, 0x15E3A0A1u, "The configuration file is not valid: the server's account name has no host part.") \
    X(kFipsDefaulted, 0x15E3A0A3u, "FIPS mode is not set in the client configuration; it is off.") \
    X(kConfigUndone, 0x15E3A0A4u, "The server configuration failed and was undone.") \
    \
    /* The management server. */ \
    X(kUnknownCommand, 0x15E40001u, "The command code is not known to this management server.") \
    X(kNotAuthorized, 0x15E40002u, "The user is not authorized to run this command.") \
    X(kCredentialInvalid, 0x15E40003u, "The delegated credential was refused: it is malformed or was not issued by this management server.") \
    X(kCredentialExpired, 0x15E40004u, "The delegated credential was refused: it has expired.") \
    X(kMayNotDelegate, 0x15E40005u, "The delegated credential was refused: the sender may not act for another user.") \
    X(kStoreFailure, 0x15E40006u, "The policy store could not be read or written.") \
    X(kStoreTooNew, 0x15E40007u, "The policy store was made by a newer version of the management server.") \
    X(kAuthnMethodUnsupported, 0x15E40008u, "The authentication method is not supported by this management server.") \
    X(kDomainUnknown, 0x15E40009u, "The domain is not managed by this management server.") \
    X(kConfigInvalid, 0x15E4000Au, "The management server's configuration file could not be read or holds a value that is not valid.") \
    X(kDomainExists, 0x15E4000Bu, "The data directory already holds a domain or other files.") \
    X(kMasterKeyUnusable, 0x15E4000Cu, "The management server's master key could not be read or written, or can be read by other users.") \
    X(kFileNotWritten, 0x15E4000Du, "A file or directory of the management server could not be created or written.") \
    \
    /* Password rules (policy_enforcement.h), one status per rule so that a caller can say which. */ \
    X(kPasswordTooShort, 0x15E40010u, "The password is shorter than the password policy allows.") \
    X(kPasswordFewAlphas, 0x15E40011u, "The password has fewer alphabetic characters than the password policy requires.") \
    X(kPasswordFewNonAlphas, 0x15E40012u, "The password has fewer non-alphabetic characters than the password policy requires.") \
    X(kPasswordRepeats, 0x15E40013u, "The password repeats a character more often than the password policy allows.") \
    X(kPasswordFewDifferent, 0x15E40014u, "The password has fewer different characters than the password policy requires.") \
    X(kPasswordSpaces, 0x15E40015u, "The password contains spaces, which the password policy does not allow.") \
    \
    /* Bind refusals after the password (or, for a lockout, the account) was checked. */ \
    X(kAccountLocked, 0x15E40016u, "The account is locked after too many failed logins.") \
    X(kAccountExpired, 0x15E40017u, "The account has expired.") \
    X(kPasswordExpired, 0x15E40018u, "The password has expired.") \
    X(kOutsideAccessTime, 0x15E40019u, "The account may not log in at this time of day.") \
    \
    /* A user or group id, DN or other name that the directory does not accept; a policy value text that does not */ \
    /* have its policy's form. */ \
    X(kNameInvalid, 0x15E4001Au, "The name or distinguished name is not valid.") \
    X(kPolicyValueInvalid, 0x15E4001Bu, "The policy value is not valid for this policy.") \
    \
    /* Authorization policy (docs/authorization.md). Refusals that can say more carry the detail in their message */ \
    /* text after the catalogue's. kRecordChanged: a whole-record write (aclSet, popModify) whose revision is not */ \
    /* the stored one. */ \
    X(kRecordChanged, 0x15E40020u, "The record changed since it was read; read it again.") \
    X(kAclEntriesInvalid, 0x15E40021u, "The ACL entries are not valid.") \
    X(kPermissionInvalid, 0x15E40022u, "The permission string is not valid or names an action that does not exist.") \
    X(kPopValueInvalid, 0x15E40023u, "A setting of the protected object policy is not valid.") \
    X(kActionInUse, 0x15E40024u, "The action is granted by an ACL and cannot be deleted.") \
    X(kPrimaryGroupFixed, 0x15E40025u, "The primary action group cannot be deleted.") \
    X(kRuleTextInvalid, 0x15E40026u, "The authorization rule text is not valid.") \
    X(kPopAttached, 0x15E40027u, "The protected object policy is attached to a protected object and cannot be deleted.") \
    X(kRuleAttached, 0x15E40028u, "The authorization rule is attached to a protected object and cannot be deleted.") \
    X(kNotPolicyAttachable, 0x15E40029u, "Policies cannot be attached to this protected object.") \
    \
    /* Protected objects and access checks (docs/authorization.md). */ \
    /* kObjectHasChildren: objectDelete of an object with objects below. */ \
    X(kObjectHasChildren, 0x15E40030u, "The protected object has objects below it and cannot be deleted.") \
    /* kNotObjectSpace: objSpaceDelete of a plain object. */ \
    X(kNotObjectSpace, 0x15E40031u, "The protected object is not an object space.") \
    /* kObjectHasPolicy: refusing policy while some is attached. */ \
    X(kObjectHasPolicy, 0x15E40032u, "A policy is attached to the protected object; detach it first.") \
    /* kRootObjectFixed: renaming or deleting "/". */ \
    X(kRootObjectFixed, 0x15E40033u, "The root of the protected object tree cannot be renamed or deleted.") \
    /* kMoveBelowItself: renaming an object to a name below it. */ \
    X(kMoveBelowItself, 0x15E40034u, "A protected object cannot be moved below itself.") \
    /* kAccessBatchTooLarge: more access requests than one call may hold. */ \
    X(kAccessBatchTooLarge, 0x15E40035u, "The access check asks about more objects than one request may.") \
    \
    /* Secure domains (docs/oxmgrd.md, "Secure domains"). */ \
    /* kDomainNameInvalid: not a name isValidDomainName accepts. */ \
    X(kDomainNameInvalid, 0x15E40040u, "The domain name is not valid: 1 to 64 of A-Z a-z 0-9 . _ - @, not starting with . or -.") \
    /* kDomainNameTaken: domainCreate of an existing domain's name. */ \
    X(kDomainNameTaken, 0x15E40041u, "A domain with that name already exists.") \
    /* kManagementDomainFixed: domainDelete of the management domain. */ \
    X(kManagementDomainFixed, 0x15E40042u, "The management domain cannot be deleted.") \
    /* kDomainDeleted: a command on a session of a deleted domain. */ \
    X(kDomainDeleted, 0x15E40043u, "The domain of this session has been deleted; log in to another domain.") \
    \
    /* Single sign-on (docs/oxmgrd.md, "Single sign-on") and servers and their tasks ("Servers and tasks"). The two */ \
    /* task statuses travel as the plug-in status of an ok reply, not as messages. */ \
    X(kSsoResourceUnknown, 0x15E40050u, "The single sign-on web resource does not exist.") \
    X(kSsoResourceExists, 0x15E40051u, "The single sign-on web resource already exists.") \
    X(kSsoGroupUnknown, 0x15E40052u, "The single sign-on resource group does not exist.") \
    X(kSsoGroupExists, 0x15E40053u, "The single sign-on resource group already exists.") \
    X(kSsoCredentialUnknown, 0x15E40054u, "The user has no single sign-on credential for this resource.") \
    X(kSsoCredentialExists, 0x15E40055u, "The user already has a single sign-on credential for this resource.") \
    X(kNotSsoUser, 0x15E40056u, "The user may not hold single sign-on credentials.") \
    X(kSsoTypeInvalid, 0x15E40057u, "The single sign-on resource type is not valid.") \
    X(kSsoAlreadyMember, 0x15E40058u, "The web resource is already a member of the resource group.") \
    X(kSsoNotMember, 0x15E40059u, "The web resource is not a member of the resource group.") \
    X(kServerUnknown, 0x15E4005Au, "The server is not registered in the domain.") \
    X(kServerUnreachable, 0x15E4005Bu, "The server is registered but could not be reached.") \
    X(kTaskUnknown, 0x15E4005Cu, "The server does not know the task.") \
    X(kTaskInvalid, 0x15E4005Du, "The task's arguments are not valid.") \
    X(kSsoPasswordUnreadable, 0x15E4005Eu, "A stored single sign-on password could not be decrypted with this server's master key.") \
    \
    /* Running as a service and the operator's tools (docs/server-guide.md), safety rails (docs/oxmgrd.md, "Safety */ \
    /* rails"). kListCut is a warning on an ok reply: a directory listing held names back (docs/oxmgrd.md, "Listing */ \
    /* patterns"). kLoginThrottled: a bind refused before its password was tried (login_throttle.h). */ \
    /* kAlreadyServing: another oxmgrd holds the data directory's lock. */ \
    X(kAlreadyServing, 0x15E40060u, "Another oxmgrd serves this data directory.") \
    X(kCheckFailed, 0x15E40061u, "The data directory check found problems.") \
    /* kAdministratorsGroupFixed: groupDelete of administrators. */ \
    X(kAdministratorsGroupFixed, 0x15E40062u, "The administrators group cannot be deleted.") \
    X(kLastAdministrator, 0x15E40063u, "The change would leave the domain without an administrator who can log in.") \
    X(kListCut, 0x15E40064u, "The list was cut: more entries match than were returned.") \
    X(kLoginThrottled, 0x15E40065u, "Too many failed logins: try again later.") \
    \
    /* Login sessions (login_sessions.h): given at bind in place of the password. */ \
    X(kSessionExpired, 0x15E40070u, "The saved login session has expired: log in again.") \
    X(kSessionRefused, 0x15E40071u, "The saved login session was refused: it is not one this server issued for this user and domain.") \
    \
    /* Configuring application servers into the domain (server_config_commands.cpp). */ \
    /* kServerConfigured: the server, or its account, exists. */ \
    X(kServerConfigured, 0x15E40080u, "A server or account of that name is already configured into the domain.") \
    /* kCertRequestInvalid: not Base64 DER, or not signed by its key. */ \
    X(kCertRequestInvalid, 0x15E40081u, "The certificate request is not valid.") \
    X(kNoIssuingCa, 0x15E40082u, "The management server holds no certificate authority to sign certificates with.") \
    X(kServerIsSelf, 0x15E40083u, "The management server's own registration cannot be configured or removed.") \
    \
    /* A store on a database server (store/postgresql/); kStoreBusy: every connection to the domain's store stayed */ \
    /* lent for store-connection-wait (domain_stores.h). */ \
    /* kStoreConnectionLost: the database could not be reached. */ \
    X(kStoreConnectionLost, 0x15E40090u, "The connection to the policy store's database was lost: the command may not have been carried out.") \
    /* kStoreLocationRefused: a password in the connection string, or a password file open to others. */ \
    X(kStoreLocationRefused, 0x15E40091u, "The policy store's location is refused: a password belongs in a password file, not in the connection string.") \
    X(kStoreBusy, 0x15E40092u, "Every connection to the policy store is in use: the command was not carried out; try again.") \
    \
    /* cfgRemoveValue on oxmgrd.conf: a key that has no default to fall back to (or another stanza's). */ \
    X(kConfigKeyFixed, 0x15E400A0u, "This setting of the management server's configuration file cannot be removed.") \
    \
    /* Policy replicas and decisions for applications (docs/replication.md, docs/decision-protocol.md). */ \
    /* kDecisionUnavailable: no authorization server answered, or the replica is past its staleness bound. */ \
    X(kDecisionUnavailable, 0x15E400B0u, "No authorization server could decide: the decision is denied.") \
    /* kGenerationGone: the policy generation a batch's first part came from is no longer held. */ \
    X(kGenerationGone, 0x15E400B1u, "The policy generation this batch began with is no longer held: ask again.") \
    X(kPrincipalNotAllowed, 0x15E400B2u, "This client may not ask for decisions on behalf of that principal.") \
    /* kClientNotConfigured: a certificate of the domain's CA whose name is no server account or user. */ \
    X(kClientNotConfigured, 0x15E400B3u, "The client is not a server configured into the domain or one of its users.") \
    X(kReplicaEmpty, 0x15E400B4u, "The authorization server holds no policy yet.") \
    /* kDecisionConfigInvalid: the stanza file lacks or spoils a key the decision client needs (named in the message). */ \
    X(kDecisionConfigInvalid, 0x15E400B5u, "The application server's configuration file does not configure a decision client.")

namespace oxstatus {

#define OX_STATUS_CONSTANT(name, code, text) inline constexpr std::uint32_t name = code;
OX_STATUSES(OX_STATUS_CONSTANT)
#undef OX_STATUS_CONSTANT

}  // namespace oxstatus

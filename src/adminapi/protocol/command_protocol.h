// commandProtocol: the object behind every context that carries its commands. It has one method
// per command the library sends (defined by family in the *_commands.cpp files beside this one),
// each taking the caller's response last and filling it, and its outputs, from the reply.
// MTSCommandProtocol (remote) and the local protocol (config/local_command_protocol.h) derive from
// it; what a protocol does not provide answers kNotSupported.
//
// A command travels one of two roads.
//
// The record road, which every command can take and every protocol carries: the method builds the
// command as a record (NamesCmd) and sendCommand traces it, asks canDispatchCommand, hands it to
// dispatchCommand and traces the reply, a record too (NamesResponse), whose payload the method
// then reads (exchange, exchangeObjectQuery).
//
// The bytes road, for the replies and requests that run to thousands of names: list replies
// (exchangeList) and access batches (objectMultiAccessEncoded). The command is written as bytes
// with no record built, sendEncoded carries them, and the reply is read straight from its bytes
// (list_reply.h, wire/access_batch.h, encoded_reply.h), a list's texts staying where they lie
// (frame/reply_texts.h). The bytes are those of the record road, so either end may use either
// road. Only a protocol that carries bytes takes it (the remote one); elsewhere sendEncoded says
// kNotSupported and the method sends the same command on the record road.
//
// Tracing never chooses the road: with command traces on, sendEncoded writes the lines
// sendCommand writes (the command and the reply as records, decoded from the bytes for the trace
// alone), so a traced run takes the road an untraced one takes, and shows what it would show on
// the other.
#pragma once

#include <oxadmin/azn.h>
#include <oxadmin/zutil.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class NamesCmd;
class NamesResponse;
class OXCmdResponse;
class RVObject;
class TextListSink;  // frame/text_list.h
namespace oxaccess {  // wire/access_batch.h
struct Request;
}  // namespace oxaccess
namespace oxpol {  // wire/policy_values.h
enum class Kind : std::uint8_t;
struct Value;
}  // namespace oxpol

class commandProtocol {
public:
    commandProtocol() = default;
    commandProtocol(const commandProtocol&) = delete;
    commandProtocol& operator=(const commandProtocol&) = delete;
    virtual ~commandProtocol();

    virtual std::uint32_t adminLogin();
    virtual std::uint32_t adminLogin2(ZUTF8String_6_0 userid, ZUTF8String_6_0 password, ZUTF8String_6_0 domain);
    virtual std::uint32_t adminLogout();
    virtual int isAuthenticated();
    virtual std::uint32_t setAuthenticated(int value);
    virtual std::uint32_t delCredSet(const unsigned char* value, unsigned long length);
    virtual std::uint32_t delCredClear();
    virtual int isDelCredSet();
    virtual const char* getServer();
    virtual std::uint32_t getServerPort();
    // Carries one command to wherever this protocol runs it; the caller owns the reply.
    virtual OXCmdResponse* dispatchCommand(NamesCmd* cmd) = 0;
    virtual int canDispatchCommand(unsigned short code) const;
    // Encodes cmd into a malloc'd buffer the caller frees; 0 or the encoder's status.
    virtual std::uint32_t marshall(NamesCmd* cmd, int& length, unsigned char*& buffer);
    // Decodes a reply; an empty one is an error reply (kEmptyReply).
    virtual OXCmdResponse* unmarshall(int length, const unsigned char* buffer);

    // The record road: traces cmd, asks whether it may be dispatched, dispatches it, traces the
    // reply. Never NULL; the caller deletes the reply.
    OXCmdResponse* sendCommand(NamesCmd* cmd);
    static OXCmdResponse* errorResponse(std::uint32_t status);

    // The bytes road: request is the encoded command of that code. 0 with the encoded reply, or a
    // status; kNotSupported, with nothing sent or traced, when this protocol does not
    // carry bytes or may not dispatch the code: the caller then takes the record road.
    std::uint32_t sendEncoded(std::uint32_t code, const std::vector<std::uint8_t>& request,
                              std::vector<std::uint8_t>& reply);

    // Appends kPluginFailed and the plug-in status to reply when the server reported a non-zero
    // "<service><azn_admin_svc_pluginstatus>" integer.
    static void checkAZNAdminSvcStatus(const char* service, NamesResponse& reply);

    // Command 13400: the server's configuration flags into conf (when ok), the reply into rsp.
    void adminShowConf(RVObject& conf, OXCmdResponse& rsp);

    // ===== Directory commands: users, groups, account and password policy ===================
    // Codes, attribute names and kinds come from wire/catalog.h; definitions in user_commands.cpp,
    // group_commands.cpp and policy_commands.cpp. Strings arrive in UTF-8. Every method fills its
    // outputs only from an ok reply and hands the reply to rsp. Lists are cleared first.

    void userCreate(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& dn, const ZUTF8String_6_0& cn,
                    const ZUTF8String_6_0& sn, const ZUTF8String_6_0& pwd, const ZArrayList_6_0* groups,
                    std::uint32_t gsouser, std::uint32_t nopwdpolicy, OXCmdResponse& rsp);
    // groupid is left out when empty.
    void userImport(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& dn, const ZUTF8String_6_0& groupid,
                    std::uint32_t gsouser, OXCmdResponse& rsp);
    void userModDesc(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& description, OXCmdResponse& rsp);
    void userModPwd(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& pwd, OXCmdResponse& rsp);
    void userModAuthMech(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& authmech, OXCmdResponse& rsp);
    void userModAccValid(const ZUTF8String_6_0& userid, std::uint32_t valid, OXCmdResponse& rsp);
    void userModPwdValid(const ZUTF8String_6_0& userid, std::uint32_t valid, OXCmdResponse& rsp);
    void userModGsoUser(const ZUTF8String_6_0& userid, std::uint32_t gsouser, OXCmdResponse& rsp);
    void userDelete(const ZUTF8String_6_0& userid, std::uint32_t registry, OXCmdResponse& rsp);
    void userShowGroups(const ZUTF8String_6_0& userid, TextListSink& groups, OXCmdResponse& rsp);
    void userShow(const ZUTF8String_6_0& userid, RVObject& user, OXCmdResponse& rsp);
    void userShowDn(const ZUTF8String_6_0& dn, RVObject& user, OXCmdResponse& rsp);
    void userList(const ZUTF8String_6_0& pattern, std::uint32_t maxreturn, TextListSink& userids,
                  OXCmdResponse& rsp);
    void userListDn(const ZUTF8String_6_0& pattern, std::uint32_t maxreturn, TextListSink& dns,
                    OXCmdResponse& rsp);

    void groupCreate(const ZUTF8String_6_0& groupid, const ZUTF8String_6_0& dn, const ZUTF8String_6_0& cn,
                     const ZUTF8String_6_0& container, OXCmdResponse& rsp);
    void groupImport(const ZUTF8String_6_0& groupid, const ZUTF8String_6_0& dn, const ZUTF8String_6_0& container,
                     OXCmdResponse& rsp);
    void groupModDesc(const ZUTF8String_6_0& groupid, const ZUTF8String_6_0& description, OXCmdResponse& rsp);
    void groupModAdd(const ZUTF8String_6_0& groupid, const ZArrayList_6_0& userids, OXCmdResponse& rsp);
    void groupModRemove(const ZUTF8String_6_0& groupid, const ZArrayList_6_0& userids, OXCmdResponse& rsp);
    void groupDelete(const ZUTF8String_6_0& groupid, std::uint32_t registry, OXCmdResponse& rsp);
    void groupShow(const ZUTF8String_6_0& groupid, RVObject& group, OXCmdResponse& rsp);
    void groupShowDn(const ZUTF8String_6_0& dn, RVObject& group, OXCmdResponse& rsp);
    void groupList(const ZUTF8String_6_0& pattern, std::uint32_t maxreturn, TextListSink& groupids,
                   OXCmdResponse& rsp);
    void groupListDn(const ZUTF8String_6_0& pattern, std::uint32_t maxreturn, TextListSink& dns,
                     OXCmdResponse& rsp);
    void groupShowMemb(const ZUTF8String_6_0& groupid, TextListSink& userids, OXCmdResponse& rsp);

    // Account and password policy: one generic set and get over the kinds of
    // wire/policy_values.h. userid empty: the global policy; otherwise that user's value.
    // A setting the encoding refuses (account expiry out of range, 0 sessions) is not sent: its
    // status goes into rsp. A get fills value only from an ok reply.
    void policySet(oxpol::Kind kind, const oxpol::Value& value, const ZUTF8String_6_0& userid, OXCmdResponse& rsp);
    void policyGet(oxpol::Kind kind, oxpol::Value& value, const ZUTF8String_6_0& userid, OXCmdResponse& rsp);

    // ===== End of directory commands =========================================================

    // ===== Authorization commands: ACLs, actions, protected object policies, rules ===========
    // Definitions in acl_commands.cpp, action_commands.cpp, pop_commands.cpp and rule_commands.cpp;
    // the same conventions as the directory commands.

    // names: the reply's record (aclid values).
    void aclList(RVObject& names, OXCmdResponse& rsp);
    void aclShow(const ZUTF8String_6_0& aclid, RVObject& acl, OXCmdResponse& rsp);
    void aclDelete(const ZUTF8String_6_0& aclid, OXCmdResponse& rsp);
    // objects: the reply's record (objid values).
    void aclFind(const ZUTF8String_6_0& aclid, RVObject& objects, OXCmdResponse& rsp);
    void aclCreate(const ZUTF8String_6_0& aclid, OXCmdResponse& rsp);
    // record: the whole ACL record as read by aclShow (and changed by the caller).
    void aclSet(const ZUTF8String_6_0& aclid, const RVObject& record, OXCmdResponse& rsp);
    void aclAttach(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& aclname, OXCmdResponse& rsp);
    void aclDetach(const ZUTF8String_6_0& objid, OXCmdResponse& rsp);
    void aclModSetAttr(const ZUTF8String_6_0& aclid, const ZUTF8String_6_0& name, const ZUTF8String_6_0& value,
                       OXCmdResponse& rsp);
    void aclModDelAttr(const ZUTF8String_6_0& aclid, const ZUTF8String_6_0& name, OXCmdResponse& rsp);
    void aclModDelAttrval(const ZUTF8String_6_0& aclid, const ZUTF8String_6_0& name, const ZUTF8String_6_0& value,
                          OXCmdResponse& rsp);

    void actionCreate(const ZUTF8String_6_0& actionid, const ZUTF8String_6_0& description,
                      const ZUTF8String_6_0& actiontype, OXCmdResponse& rsp);
    void actionDelete(const ZUTF8String_6_0& actionid, OXCmdResponse& rsp);
    void actionGroupList(TextListSink& groups, OXCmdResponse& rsp);
    void actionGroupCreate(const ZUTF8String_6_0& groupname, OXCmdResponse& rsp);
    void actionGroupDelete(const ZUTF8String_6_0& groupname, OXCmdResponse& rsp);
    // An empty groupname asks for the group "primary".
    void actionListGroup(const ZUTF8String_6_0& groupname, RVObject& group, OXCmdResponse& rsp);
    void actionCreateGroup(const ZUTF8String_6_0& actionid, const ZUTF8String_6_0& description,
                           const ZUTF8String_6_0& actiontype, const ZUTF8String_6_0& groupname, OXCmdResponse& rsp);
    void actionDeleteGroup(const ZUTF8String_6_0& actionid, const ZUTF8String_6_0& groupname, OXCmdResponse& rsp);

    void popCreate(const ZUTF8String_6_0& popid, OXCmdResponse& rsp);
    void popDelete(const ZUTF8String_6_0& popid, OXCmdResponse& rsp);
    void popList(TextListSink& popids, OXCmdResponse& rsp);
    void popAttach(const ZUTF8String_6_0& popid, const ZUTF8String_6_0& objectid, OXCmdResponse& rsp);
    void popDetach(const ZUTF8String_6_0& objectid, OXCmdResponse& rsp);
    void popFind(const ZUTF8String_6_0& popid, TextListSink& objectids, OXCmdResponse& rsp);
    // record: the whole POP record as read by popShow (and changed by the caller).
    void popModify(const ZUTF8String_6_0& popid, const RVObject& record, OXCmdResponse& rsp);
    void popShow(const ZUTF8String_6_0& popid, RVObject& pop, OXCmdResponse& rsp);
    void popModSetAttr(const ZUTF8String_6_0& popid, const ZUTF8String_6_0& name, const ZUTF8String_6_0& value,
                       OXCmdResponse& rsp);
    void popModDelAttr(const ZUTF8String_6_0& popid, const ZUTF8String_6_0& name, OXCmdResponse& rsp);
    void popModDelAttrval(const ZUTF8String_6_0& popid, const ZUTF8String_6_0& name, const ZUTF8String_6_0& value,
                          OXCmdResponse& rsp);

    // description and reason are left out when empty.
    void authzruleCreate(const ZUTF8String_6_0& name, const ZUTF8String_6_0& text,
                         const ZUTF8String_6_0& description, const ZUTF8String_6_0& reason, OXCmdResponse& rsp);
    void authzruleDelete(const ZUTF8String_6_0& name, OXCmdResponse& rsp);
    void authzruleModRuletext(const ZUTF8String_6_0& name, const ZUTF8String_6_0& text, OXCmdResponse& rsp);
    void authzruleModFailreason(const ZUTF8String_6_0& name, const ZUTF8String_6_0& reason, OXCmdResponse& rsp);
    void authzruleModDesc(const ZUTF8String_6_0& name, const ZUTF8String_6_0& description, OXCmdResponse& rsp);
    void authzruleShow(const ZUTF8String_6_0& name, RVObject& rule, OXCmdResponse& rsp);
    void authzruleList(TextListSink& names, OXCmdResponse& rsp);
    void objectAuthzruleAttach(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& name, OXCmdResponse& rsp);
    void objectAuthzruleDetach(const ZUTF8String_6_0& objid, OXCmdResponse& rsp);
    void authzruleFind(const ZUTF8String_6_0& name, TextListSink& objids, OXCmdResponse& rsp);

    // ----- Object spaces, protected objects and access checks (object_commands.cpp) -----
    // indata/outdata are authorization attribute-list handles (NULL: none). An output list is
    // filled from the reply's objoutdata; a non-zero plug-in status the server reports for it is
    // added to rsp (kPluginFailed, then that status). objlocale is the process's locale name.
    void objSpaceCreate(const ZUTF8String_6_0& objid, std::uint32_t type, const ZUTF8String_6_0& description,
                        OXCmdResponse& rsp);
    void objSpaceDelete(const ZUTF8String_6_0& objid, OXCmdResponse& rsp);
    void objSpaceList(TextListSink& objids, OXCmdResponse& rsp);
    void objectCreate(const ZUTF8String_6_0& objid, std::uint32_t type, const ZUTF8String_6_0& description,
                      std::uint32_t policyAttachable, OXCmdResponse& rsp);
    void objectDelete(const ZUTF8String_6_0& objid, OXCmdResponse& rsp);
    void objectModSetName(const ZUTF8String_6_0& oldname, const ZUTF8String_6_0& newname, OXCmdResponse& rsp);
    void objectModSetDesc(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& description, OXCmdResponse& rsp);
    void objectModSetType(const ZUTF8String_6_0& objid, std::uint32_t type, OXCmdResponse& rsp);
    void objectModSetIspol(const ZUTF8String_6_0& objid, std::uint32_t policyAttachable, OXCmdResponse& rsp);
    void objectModSetAttr(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& name, const ZUTF8String_6_0& value,
                          OXCmdResponse& rsp);
    void objectModDelAttr(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& name, OXCmdResponse& rsp);
    void objectModDelAttrval(const ZUTF8String_6_0& objid, const ZUTF8String_6_0& name,
                             const ZUTF8String_6_0& value, OXCmdResponse& rsp);
    void objectShow(const ZUTF8String_6_0& objid, const azn_attrlist_h_t* indata, RVObject& object,
                    azn_attrlist_h_t* outdata, ZArrayList_6_0& results, OXCmdResponse& rsp);
    // objectShow's earlier form: the same request and reply under code 13136.
    void objectShowV417(const ZUTF8String_6_0& objid, const azn_attrlist_h_t* indata, RVObject& object,
                        azn_attrlist_h_t* outdata, ZArrayList_6_0& results, OXCmdResponse& rsp);
    // The children of objid into objlist, sorted.
    void objectList(const ZUTF8String_6_0& objid, const azn_attrlist_h_t* indata, ZArrayList_6_0& objlist,
                    azn_attrlist_h_t* outdata, ZArrayList_6_0& results, OXCmdResponse& rsp);
    // exists stays 0 unless an ok reply sets it.
    void objectExists(const ZUTF8String_6_0& objid, std::uint32_t& exists, OXCmdResponse& rsp);
    // requests: RVObject elements (objresource, objaccessperm, objappcontext); out: the reply.
    void objectMultiAccess(const ZArrayList_6_0& requests, RVObject& out, OXCmdResponse& rsp);
    // The same batch decided for the user userId instead of the caller (for administrators).
    void objectAccessAs(const ZUTF8String_6_0& userId, const ZArrayList_6_0& requests, RVObject& out,
                        OXCmdResponse& rsp);
    // Either batch on the bytes road, without a record per object (wire/access_batch.h): for the
    // caller, or for *user (UTF-8) when one is given. 0 with the encoded reply, kNotSupported when
    // it must take the record road, or another status.
    std::uint32_t objectMultiAccessEncoded(const std::optional<std::string_view>& user,
                                           std::span<const oxaccess::Request> requests,
                                           std::vector<std::uint8_t>& reply);

    // ===== End of authorization commands ======================================================

    // ===== Single sign-on, server and domain commands =========================================
    // Definitions in sso_commands.cpp, server_commands.cpp and domain_commands.cpp; the same
    // conventions as the directory commands (outputs only from an ok reply, lists cleared first,
    // reply into rsp).

    // resourcetype goes as "Web Resource".
    void resourceCreate(const ZUTF8String_6_0& resourceid, const ZUTF8String_6_0& description, OXCmdResponse& rsp);
    void resourceDelete(const ZUTF8String_6_0& resourceid, OXCmdResponse& rsp);
    void resourceList(TextListSink& resourceids, OXCmdResponse& rsp);
    void resourceShow(const ZUTF8String_6_0& resourceid, RVObject& resource, OXCmdResponse& rsp);
    // type: the credential's type text ("Web Resource" or "Resource Group").
    void resourceCredCreate(const ZUTF8String_6_0& resourceid, const ZUTF8String_6_0& resourceuserid,
                            const ZUTF8String_6_0& resourcepassword, const ZUTF8String_6_0& type,
                            const ZUTF8String_6_0& userid, OXCmdResponse& rsp);
    void resourceCredDelete(const ZUTF8String_6_0& resourceid, const ZUTF8String_6_0& type,
                            const ZUTF8String_6_0& userid, OXCmdResponse& rsp);
    // An empty resourceuserid goes as "-signon@%null"; an empty password as the empty text.
    void resourceCredModify(const ZUTF8String_6_0& resourceid, const ZUTF8String_6_0& type,
                            const ZUTF8String_6_0& userid, const ZUTF8String_6_0& resourceuserid,
                            const ZUTF8String_6_0& resourcepassword, OXCmdResponse& rsp);
    // credentials: the reply, parallel multi-valued resourceid, resourcetype, resourceuserid and
    // resourcepassword.
    void resourceCredList(const ZUTF8String_6_0& userid, RVObject& credentials, OXCmdResponse& rsp);
    void resourceCredShow(const ZUTF8String_6_0& resourceid, const ZUTF8String_6_0& userid,
                          const ZUTF8String_6_0& type, RVObject& credential, OXCmdResponse& rsp);
    void resourceGroupCreate(const ZUTF8String_6_0& groupid, const ZUTF8String_6_0& description, OXCmdResponse& rsp);
    void resourceGroupDelete(const ZUTF8String_6_0& groupid, OXCmdResponse& rsp);
    void resourceGroupModifyAddRes(const ZUTF8String_6_0& groupid, const ZUTF8String_6_0& resourceid,
                                   OXCmdResponse& rsp);
    void resourceGroupModifyRemoveRes(const ZUTF8String_6_0& groupid, const ZUTF8String_6_0& resourceid,
                                      OXCmdResponse& rsp);
    void resourceGroupList(TextListSink& groupids, OXCmdResponse& rsp);
    void resourceGroupShow(const ZUTF8String_6_0& groupid, RVObject& group, OXCmdResponse& rsp);

    void serverShow(const ZUTF8String_6_0& serverid, RVObject& server, OXCmdResponse& rsp);
    void serverRestore(const ZUTF8String_6_0& serverid, const ZUTF8String_6_0& description,
                       const ZUTF8String_6_0& userid, const ZUTF8String_6_0& host, std::uint32_t port,
                       std::uint32_t mode, std::uint32_t version, std::uint32_t listen, OXCmdResponse& rsp);
    void serverList(TextListSink& serverids, OXCmdResponse& rsp);

    // Application server configuration (server_config_commands.cpp): out is the reply's record
    // (server_dn, CA_cert, signed_certreq, azn_server_name, rv_server_name).
    void cfgConfigureServer(const ZUTF8String_6_0& applName, const ZUTF8String_6_0& hostName,
                            const ZUTF8String_6_0& password, std::uint32_t isLocal, const ZUTF8String_6_0& certRequest,
                            std::uint32_t listeningPort, std::uint32_t enableListening, const ZArrayList_6_0* groups,
                            const ZUTF8String_6_0& description, RVObject& out, OXCmdResponse& rsp);
    void cfgUnconfigureServer(const ZUTF8String_6_0& applName, const ZUTF8String_6_0& hostName, OXCmdResponse& rsp);
    void cfgRenewCertificate(const ZUTF8String_6_0& applName, const ZUTF8String_6_0& hostName,
                             const ZUTF8String_6_0& certRequest, RVObject& out, OXCmdResponse& rsp);
    // Local configuration (local_config_commands.cpp): each names the configuration file it
    // changes. Only a local context carries 13803-13812; cfgRemoveValue also goes to the
    // management server.
    void cfgChgListeningPort(const ZUTF8String_6_0& file, std::uint32_t port, OXCmdResponse& rsp);
    void cfgChgListeningMode(const ZUTF8String_6_0& file, std::uint32_t listen, OXCmdResponse& rsp);
    void cfgChgKeyfilePwd(const ZUTF8String_6_0& file, std::uint32_t pwdLife, OXCmdResponse& rsp);
    void cfgChgSslTimeoutVal(const ZUTF8String_6_0& file, std::uint32_t timeout, OXCmdResponse& rsp);
    void cfgSetApplDefinedCert(const ZUTF8String_6_0& file, const ZUTF8String_6_0& certFile,
                               const ZUTF8String_6_0& label, OXCmdResponse& rsp);
    // port and rank travel as 32-bit integers (a negative one as its two's complement).
    void cfgAddAuthznReplica(const ZUTF8String_6_0& file, const ZUTF8String_6_0& host, std::uint32_t port,
                             std::uint32_t rank, OXCmdResponse& rsp);
    void cfgChgAuthznReplica(const ZUTF8String_6_0& file, const ZUTF8String_6_0& host, std::uint32_t port,
                             std::uint32_t rank, OXCmdResponse& rsp);
    void cfgRmvAuthznReplica(const ZUTF8String_6_0& file, const ZUTF8String_6_0& host, OXCmdResponse& rsp);
    // values is cleared, then filled from an ok reply.
    void cfgGetValue(const ZUTF8String_6_0& file, const ZUTF8String_6_0& stanza, const ZUTF8String_6_0& key,
                     ZArrayList_6_0& values, OXCmdResponse& rsp);
    void cfgSetValue(const ZUTF8String_6_0& file, const ZUTF8String_6_0& stanza, const ZUTF8String_6_0& key,
                     const ZArrayList_6_0& values, std::uint32_t append, std::uint32_t obfuscate, OXCmdResponse& rsp);
    // key is left out when empty, values when the list is empty.
    void cfgRemoveValue(const ZUTF8String_6_0& file, const ZUTF8String_6_0& stanza, const ZUTF8String_6_0& key,
                        const ZArrayList_6_0& values, OXCmdResponse& rsp);
    // Changes the password of the account a configured server logs in as (named in its file) at
    // the management server, then keeps the new one, protected, in the file. The file is left
    // untouched when the server refuses.
    void cfgChgSvrPwd(const ZUTF8String_6_0& file, const ZUTF8String_6_0& password, OXCmdResponse& rsp);
    // indata/outdata are authorization attribute-list handles (NULL: none); locale is the
    // process's locale name. From an ok reply: outdata, results (and tasks), then a non-zero
    // plug-in status for outdata is added to rsp (kPluginFailed, then that status).
    void serverPerformTask(const ZUTF8String_6_0& serverid, const ZUTF8String_6_0& task,
                           const azn_attrlist_h_t* indata, azn_attrlist_h_t* outdata, ZArrayList_6_0& results,
                           OXCmdResponse& rsp);
    void serverGetTaskList(const ZUTF8String_6_0& serverid, const azn_attrlist_h_t* indata, ZArrayList_6_0& tasks,
                           azn_attrlist_h_t* outdata, ZArrayList_6_0& results, OXCmdResponse& rsp);
    void serverReplicate(const ZUTF8String_6_0& serverid, OXCmdResponse& rsp);

    // description is left out when empty.
    void domainCreate(const ZUTF8String_6_0& name, const ZUTF8String_6_0& adminid, const ZUTF8String_6_0& password,
                      const ZUTF8String_6_0& description, OXCmdResponse& rsp);
    void domainDelete(const ZUTF8String_6_0& name, std::uint32_t registry, OXCmdResponse& rsp);
    void domainModDesc(const ZUTF8String_6_0& name, const ZUTF8String_6_0& description, OXCmdResponse& rsp);
    void domainShow(const ZUTF8String_6_0& name, RVObject& domain, OXCmdResponse& rsp);
    void domainList(TextListSink& names, OXCmdResponse& rsp);

    // ===== End of single sign-on, server and domain commands ==================================

    // The login identity, taken byte for byte. The password is wiped from memory when replaced.
    void setIDPasswordDomain(const ZUTF8String_6_0& userid, const ZUTF8String_6_0& password,
                             const ZUTF8String_6_0& domain);
    const ZUTF8String_6_0& getUserID() const { return userid_; }
    const ZUTF8String_6_0& getDomainName() const { return domain_; }
    const ZUTF8String_6_0& getPassword() const { return password_; }

protected:
    // The record road: sends cmd and copies the reply's payload into payload (when ok) and the
    // reply into rsp.
    void exchange(NamesCmd& cmd, RVObject* payload, OXCmdResponse& rsp);
    // The object queries' shared reply handling: whole payload, objoutdata, objresults, plug-in
    // status.
    void exchangeObjectQuery(NamesCmd& cmd, RVObject* payload, azn_attrlist_h_t* outdata, ZArrayList_6_0& results,
                             OXCmdResponse& rsp);
    // A list command: offers texts the reply's string array that the catalogue names for cmd's
    // code (nothing when the reply is not ok), read on the bytes road where the protocol carries
    // bytes, else from the record road's reply.
    void exchangeList(NamesCmd& cmd, TextListSink& texts, OXCmdResponse& rsp);

    // Whether carryEncoded carries bytes (this base carries none), and carrying them for
    // sendEncoded.
    virtual bool carriesEncoded() const { return false; }
    virtual std::uint32_t carryEncoded(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply);

private:
    ZUTF8String_6_0 domain_;
    ZUTF8String_6_0 userid_;
    ZUTF8String_6_0 password_;
};

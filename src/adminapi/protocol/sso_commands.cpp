// The single sign-on commands: web resources, resource groups and credentials. Each method is its
// request (checked against the catalogue when compiled) and one exchange.
#include "adminapi/protocol/command_protocol.h"
#include "runtime/names/names_response.h"
#include "wire/catalog.h"
#include "wire/request.h"

// Makes a web resource: the kind marker is added here, not by the caller.
void commandProtocol::resourceCreate(const ZUTF8String_6_0& resourceid, const ZUTF8String_6_0& description,
                                     OXCmdResponse& rsp) {
    // Only web resources are made this way; groups have their own command.
    NamesCmd cmd =
        oxreq::build<oxcmd::kResourceCreate>(resourceid, description, ZUTF8String_6_0(oxsso::kWebResource));
    // The create reply carries nothing the caller needs, so no record is passed.
    exchange(cmd, nullptr, rsp);
}

// The resource is identified only by its id.
void commandProtocol::resourceDelete(const ZUTF8String_6_0& resourceid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kResourceDelete>(resourceid);
    exchange(cmd, nullptr, rsp);
}

// The returned resource ids are put into the caller's sink.
void commandProtocol::resourceList(TextListSink& resourceids, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kResourceList>();
    exchangeList(cmd, resourceids, rsp);
}

// The resource's fields come back in the reply record.
void commandProtocol::resourceShow(const ZUTF8String_6_0& resourceid, RVObject& resource, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kResourceShow>(resourceid);
    exchange(cmd, &resource, rsp);
}

// The request keeps the parameter order: resource id, the user id on the resource, its password,
// the credential type and then the user who owns the credential.
void commandProtocol::resourceCredCreate(const ZUTF8String_6_0& resourceid, const ZUTF8String_6_0& resourceuserid,
                                         const ZUTF8String_6_0& resourcepassword, const ZUTF8String_6_0& type,
                                         const ZUTF8String_6_0& userid, OXCmdResponse& rsp) {
    NamesCmd cmd =
        oxreq::build<oxcmd::kResourceCredCreate>(resourceid, resourceuserid, resourcepassword, type, userid);
    exchange(cmd, nullptr, rsp);
}

// A credential is found by resource, type and owning user; delete takes those three and nothing
// else.
void commandProtocol::resourceCredDelete(const ZUTF8String_6_0& resourceid, const ZUTF8String_6_0& type,
                                         const ZUTF8String_6_0& userid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kResourceCredDelete>(resourceid, type, userid);
    exchange(cmd, nullptr, rsp);
}

// The request order differs from the parameter order: the owner userid comes before the resource
// user and the password.
void commandProtocol::resourceCredModify(const ZUTF8String_6_0& resourceid, const ZUTF8String_6_0& type,
                                         const ZUTF8String_6_0& userid, const ZUTF8String_6_0& resourceuserid,
                                         const ZUTF8String_6_0& resourcepassword, OXCmdResponse& rsp) {
    // The server cannot tell an empty text from a missing one: the marker says "no user id".
    const ZUTF8String_6_0 backendUser = resourceuserid.isEmpty() ? ZUTF8String_6_0(oxsso::kNoResourceUser)
                                                                 : resourceuserid;
    // backendUser rather than resourceuserid goes in the request, so an empty resource user id
    // reaches the server as the marker.
    NamesCmd cmd =
        oxreq::build<oxcmd::kResourceCredModify>(resourceid, type, userid, backendUser, resourcepassword);
    exchange(cmd, nullptr, rsp);
}

// The credentials come back as one record rather than through a text list sink, unlike the other
// list commands.
void commandProtocol::resourceCredList(const ZUTF8String_6_0& userid, RVObject& credentials, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kResourceCredList>(userid);
    exchange(cmd, &credentials, rsp);
}

// This command takes userid before type, where create, delete and modify take type before userid;
// the request keeps this method's order.
void commandProtocol::resourceCredShow(const ZUTF8String_6_0& resourceid, const ZUTF8String_6_0& userid,
                                       const ZUTF8String_6_0& type, RVObject& credential, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kResourceCredShow>(resourceid, userid, type);
    exchange(cmd, &credential, rsp);
}

// A group has no kind marker, unlike resourceCreate; only its id and description are sent.
void commandProtocol::resourceGroupCreate(const ZUTF8String_6_0& groupid, const ZUTF8String_6_0& description,
                                          OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kResourceGroupCreate>(groupid, description);
    exchange(cmd, nullptr, rsp);
}

void commandProtocol::resourceGroupDelete(const ZUTF8String_6_0& groupid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kResourceGroupDelete>(groupid);
    exchange(cmd, nullptr, rsp);
}

// Adds one resource to the group; the group comes first in the request.
void commandProtocol::resourceGroupModifyAddRes(const ZUTF8String_6_0& groupid, const ZUTF8String_6_0& resourceid,
                                                OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kResourceGroupModifyAddRes>(groupid, resourceid);
    exchange(cmd, nullptr, rsp);
}

// Removes one resource from the group; the resource itself is kept.
void commandProtocol::resourceGroupModifyRemoveRes(const ZUTF8String_6_0& groupid,
                                                   const ZUTF8String_6_0& resourceid, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kResourceGroupModifyRemoveRes>(groupid, resourceid);
    exchange(cmd, nullptr, rsp);
}

// The returned group ids are put into the caller's sink.
void commandProtocol::resourceGroupList(TextListSink& groupids, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kResourceGroupList>();
    exchangeList(cmd, groupids, rsp);
}

// The group's fields come back in the reply record.
void commandProtocol::resourceGroupShow(const ZUTF8String_6_0& groupid, RVObject& group, OXCmdResponse& rsp) {
    NamesCmd cmd = oxreq::build<oxcmd::kResourceGroupShow>(groupid);
    exchange(cmd, &group, rsp);
}

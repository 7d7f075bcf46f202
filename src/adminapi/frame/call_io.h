// What operations take from their callers and hand back beyond a response: the caller's name
// arrays as command lists, one record fetched into a handle, a list reply handed over as a string
// array, and the trace text of string arrays.
//
// The frame names the command protocol but never includes it: the helpers that run a command take
// it from the operation (a commandProtocol member, or a callable bound to one), so they are
// instantiated in the rooms above the protocol.
#pragma once

#include "adminapi/frame/api_call.h"
#include "adminapi/frame/handle.h"
#include "adminapi/frame/response.h"
#include "runtime/names/rvobject.h"

#include <string>

// True when count is 0, or names and each of its first count entries are set.
bool oxAllSet(const char* const* names, unsigned int count);

// The first count names converted to UTF-8 (the context's code-set rule), in order; empty ones
// are left out when skipEmpty.
ZArrayList_6_0 oxInputList(const OxApiCall& call, const char* const* names, unsigned int count, bool skipEmpty);

// "a b c" for a trace line: the first count entries joined by blanks; nothing for an empty list.
std::string oxListDump(const char* const* names, unsigned int count);

// Hands the caller an ok reply's texts as a string array in the context's code set (count 0 and
// the array NULL when empty). false when the array could not be made: the reason is traced, the
// count is 0 and the operation returns OXADMIN_FALSE with *rsp NULL.
bool oxReturnList(const OxApiCall& call, const OXCmdResponse& reply, OxTextArray& texts, unsigned int* count,
                  char*** array, const char* failReason);

// Sends a list command (send(texts, reply), typically a bound commandProtocol method) with the
// caller's count and array cleared, then returns its texts as oxReturnList does.
template <class Send>
bool oxFetchList(const OxApiCall& call, Send send, unsigned int* count, char*** array, const char* failReason,
                 OXCmdResponse& reply) {
    *count = 0;
    *array = nullptr;
    OxTextArray texts(oxCodesetOf(&call.ctx()));
    send(texts, reply);
    return oxReturnList(call, reply, texts, count, array, failReason);
}

// Sends the show command for key (show: the commandProtocol method, taking the key, the record
// and the reply) and, when the reply is ok, makes the handle H of the record in *out (its scope
// name: key as sent). false when the handle cannot be made: the reason is traced and the
// operation returns OXADMIN_FALSE with *rsp NULL.
template <class H, class Show>
bool oxFetch(const OxApiCall& call, Show show, const char* key, H** out, const char* failReason,
             OXCmdResponse& reply) {
    const ZUTF8String_6_0 scope = call.in(key);
    RVObject record;
    (call.ctx().protocol->*show)(scope, record, reply);
    if (!reply.isOk()) return true;
    *out = oxMakeHandle<H>(H::kClass, record, scope, call.ctx());
    if (*out) return true;
    call.traceFailure(failReason);
    return false;
}

// A handle's id for trace lines ("NULL" without a handle).
template <class H>
const char* oxHandleId(const H* handle) {
    return handle ? oxS(handle->text(0)) : "NULL";
}

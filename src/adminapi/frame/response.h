// The object behind oxadmin_response, and the conversions that hand replies and lists to callers.
#pragma once

#include "runtime/names/cmd_response.h"

#include <oxadmin/oxadmin.h>

#include <cstdint>

struct soxadmin_context;
class RVObject;

struct soxadmin_response : OXCmdResponse {
    soxadmin_response(const OXCmdResponse& reply, const char* codeset);
    ~soxadmin_response() override;

    std::uint32_t reason = 0;
    ZUTF8String_6_0 codesetName;
    std::int32_t utf8 = 0;

    // 1 for the statuses that name an object that exists or does not (docs/status-codes.md).
    static std::uint32_t mapReason(std::uint32_t status);
};

// A new caller-owned response holding one message for status, in the given code set ("local"
// when codeset is NULL). NULL only when out of memory.
soxadmin_response* oxFailureResponse(std::uint32_t status, const char* codeset);
// Stores a failure response in *out (when out is set) and returns OXADMIN_FALSE.
oxadmin_boolean oxFail(oxadmin_response* out, std::uint32_t status, const soxadmin_context* ctx);

// Hands the caller a copy of reply (messages, ok flag, reason) in ctx's code set ("local" without
// a context); returns the ok flag. The pointer form takes ownership of reply and deletes it.
oxadmin_boolean copyAndReturnResponse(OXCmdResponse* reply, soxadmin_response** out, soxadmin_context* ctx);
oxadmin_boolean copyAndReturnResponse(const OXCmdResponse& reply, soxadmin_response** out, soxadmin_context* ctx);

// A list of UTF-8 names (ZUTF8String_6_0 elements) as a caller-owned string array in codeset.
// An empty list gives count 0 and leaves *array alone. On allocation failure: count 0, array
// NULL, nothing leaked, result 0.
int convertListToArray(const char* codeset, const ZArrayList_6_0& list, unsigned int* count, char*** array);
// The same, emptying list as it goes: each element is released once its copy is made, so a long
// list and its array are not held in full at once. list is left empty, or as it was when it
// holds anything but texts.
int takeListAsArray(const char* codeset, ZArrayList_6_0& list, unsigned int* count, char*** array);
// The same for the string values of one attribute of a record (no scope).
int convertSelectedNamesToArray(const char* codeset, const RVObject& object, const char* attrname,
                                unsigned int* count, char*** array);

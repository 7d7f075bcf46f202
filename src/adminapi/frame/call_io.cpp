/*
 * Helpers that carry a caller's name arrays into command lists and trace text, and hand an ok list
 * reply back to the caller as a string array. oxAllSet is the check that must pass before
 * oxInputList reads the names, since oxInputList dereferences each of them.
 */
#include "adminapi/frame/call_io.h"

#include <oxadmin/oxadmin.h>

#include <cstdlib>
#include <memory>

bool oxAllSet(const char* const* names, unsigned int count) {
    // A count of 0 counts as all set even when names is NULL.
    if (count == 0) return true;
    if (!names) return false;
    for (unsigned int i = 0; i < count; ++i)
        if (!names[i]) return false;
    return true;
}

ZArrayList_6_0 oxInputList(const OxApiCall& call, const char* const* names, unsigned int count, bool skipEmpty) {
    // Room is reserved for count entries, and for at least one when count is 0.
    ZArrayList_6_0 list(count ? count : 1);
    for (unsigned int i = 0; i < count; ++i) {
        // Each names[i] is dereferenced here, so the first count entries must be set (oxAllSet).
        // With skipEmpty, "" entries are dropped, so the list can hold fewer than count items.
        if (skipEmpty && !*names[i]) continue;
        list.add(new ZUTF8String_6_0(call.in(names[i])));
    }
    return list;
}

std::string oxListDump(const char* const* names, unsigned int count) {
    // An empty list prints as nothing, like the list dump itself.
    if (!names || count == 0) return "";
    // The dump text is malloc'd, so std::free releases it. A NULL return, when out of memory,
    // gives the empty string.
    std::unique_ptr<char, decltype(&std::free)> text(
        oxadmin_list_dump_trace(const_cast<const char**>(names), static_cast<int>(count)), &std::free);
    return text ? text.get() : "";
}

bool oxReturnList(const OxApiCall& call, const OXCmdResponse& reply, OxTextArray& texts, unsigned int* count,
                  char*** array, const char* failReason) {
    // A failed reply is not a list failure: the response carries it, and count and array are left
    // as they are.
    if (!reply.isOk()) return true;
    if (texts.take(count, array)) return true;
    *count = 0;
    call.traceFailure(failReason);
    return false;
}

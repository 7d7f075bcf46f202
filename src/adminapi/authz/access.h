// The result of an access check on one object (memory class 14): the server's record for it
// (objstatus, objauthzoutcome, objperminfo, read without a scope), the permission information as
// an attribute list of its own, and the code set of the context that asked. oxadmin_free deletes
// the attribute list with the result.
#pragma once

#include "adminapi/frame/handle.h"

#include <oxadmin/azn.h>
#include <oxadmin/oxadmin.h>

#include <cstdint>

struct oxadmin_accessOutdata_s : soxadmin_handle {
    static constexpr std::uint32_t kClass = OX_CLASS_ACCESS_OUTDATA;

    // Throws when the attribute list cannot be made (oxNewObject then gives NULL).
    oxadmin_accessOutdata_s(const RVObject& result, const char* codesetName);
    ~oxadmin_accessOutdata_s() override;

    azn_attrlist_h_t permInfo = AZN_C_INVALID_HANDLE;
    ZUTF8String_6_0 codeset;  // "UTF8" or "local"
};

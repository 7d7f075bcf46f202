// The result of an access check on one object (memory class 14): the server's objstatus and
// objauthzoutcome, its objperminfo list (shared by the results of one batch that explain
// themselves alike), and the code set of the context that asked. The attribute-list handle of the
// permission information is made the first time the caller asks for it; oxadmin_free deletes it
// with the result.
#pragma once

#include "adminapi/frame/handle.h"
#include "runtime/azn/attrlist.h"
#include "runtime/azn/registry.h"

#include <oxadmin/azn.h>
#include <oxadmin/oxadmin.h>

#include <cstdint>
#include <memory>

struct oxadmin_accessOutdata_s : soxadmin_handle {
    static constexpr std::uint32_t kClass = OX_CLASS_ACCESS_OUTDATA;

    oxadmin_accessOutdata_s(std::uint32_t status, std::uint32_t outcome, std::shared_ptr<const AznAttrList> info,
                            const char* codesetName);

    // The permission information as an attribute list of its own; AZN_C_INVALID_HANDLE when it
    // cannot be made.
    azn_attrlist_h_t permInfoHandle() { return permInfo_.get(*info); }

    std::uint32_t status;
    std::uint32_t outcome;
    std::shared_ptr<const AznAttrList> info;
    ZUTF8String_6_0 codeset;  // "UTF8" or "local"

private:
    AznListCopyHandle permInfo_;
};

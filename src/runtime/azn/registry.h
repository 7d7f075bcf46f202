// Handles of attribute lists: opaque numbers resolved through one process-wide registry, so that a
// deleted or made-up handle is recognised (and resolves to NULL) rather than dereferenced.
#pragma once

#include "runtime/azn/attrlist.h"

#include <oxadmin/azn.h>

#include <memory>
#include <mutex>

// Registers list and returns its new handle (never reused, never AZN_C_INVALID_HANDLE).
azn_attrlist_h_t azn_registry_add(std::unique_ptr<AznAttrList> list);
// The list of a handle; NULL when the handle is not registered.
AznAttrList* azn_registry_find(azn_attrlist_h_t handle);
// Forgets and destroys the list of handle; false when the handle is not registered.
bool azn_registry_remove(azn_attrlist_h_t handle);

// A caller's handle to a copy of a list held elsewhere (the explanation of a decision), made the
// first time it is asked for (once, when threads ask together) and deleted with this object.
class AznListCopyHandle {
public:
    AznListCopyHandle() = default;
    ~AznListCopyHandle();
    AznListCopyHandle(const AznListCopyHandle&) = delete;
    AznListCopyHandle& operator=(const AznListCopyHandle&) = delete;

    // The handle of a copy of list (pass the same list every time); AZN_C_INVALID_HANDLE when it
    // cannot be made.
    azn_attrlist_h_t get(const AznAttrList& list);

private:
    std::once_flag made_;
    azn_attrlist_h_t handle_ = AZN_C_INVALID_HANDLE;
};

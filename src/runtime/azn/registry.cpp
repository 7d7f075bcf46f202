/*
 * Keeps every registered attribute list in one mutex-guarded map from handle to owned list, which
 * is built on first use. add hands out increasing handles, find resolves a handle to a pointer,
 * and remove takes the list out. AznListCopyHandle registers a copy of a list through add the
 * first time get is called, and removes it in its destructor.
 */
#include "runtime/azn/registry.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<azn_attrlist_h_t, std::unique_ptr<AznAttrList>> lists;
    // The counter starts just above the invalid handle and only ever grows, so a removed handle is
    // never given out again.
    azn_attrlist_h_t next = AZN_C_INVALID_HANDLE + 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

azn_attrlist_h_t azn_registry_add(std::unique_ptr<AznAttrList> list) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    azn_attrlist_h_t h = r.next++;
    // The map takes ownership, so the list lives until azn_registry_remove.
    r.lists.emplace(h, std::move(list));
    return h;
}

AznAttrList* azn_registry_find(azn_attrlist_h_t handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.lists.find(handle);
    return it == r.lists.end() ? nullptr : it->second.get();
}

bool azn_registry_remove(azn_attrlist_h_t handle) {
    // gone is declared before the guard, so it is destroyed after the guard unlocks; a list's
    // destructor therefore never runs while the registry lock is held.
    std::unique_ptr<AznAttrList> gone;  // destroyed after the lock is released
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.lists.find(handle);
    if (it == r.lists.end()) return false;
    gone = std::move(it->second);
    r.lists.erase(it);
    return true;
}

AznListCopyHandle::~AznListCopyHandle() {
    // Removes only a copy this object registered; a handle never made stays invalid and is
    // skipped.
    if (handle_ != AZN_C_INVALID_HANDLE) azn_registry_remove(handle_);
}

azn_attrlist_h_t AznListCopyHandle::get(const AznAttrList& list) {
    // The exception is caught inside the lambda, so call_once sees a normal return and counts the
    // flag as done; later calls return AZN_C_INVALID_HANDLE.
    std::call_once(made_, [&] {
        try {
            handle_ = azn_registry_add(std::make_unique<AznAttrList>(list));
        } catch (...) {  // out of memory: no handle, and none made later either
        }
    });
    return handle_;
}

// The one base of every object handle (user, group, ACL, ...): a snapshot of the reply's record,
// the scope name under which it was returned, and its text attributes already in the caller's
// code set. Memory classes 3 to 16 are handles; oxadmin_free destroys them through the virtual
// destructor, so each family's handle is only its list of held attributes.
#pragma once

#include "adminapi/frame/context.h"
#include "adminapi/frame/memory.h"
#include "runtime/names/rvobject.h"
#include "runtime/zutil/codepage.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

struct soxadmin_handle {
    soxadmin_handle(const RVObject& obj, const ZUTF8String_6_0& scopeName) : object(obj), scope(scopeName) {}
    soxadmin_handle(RVObject&& obj, const ZUTF8String_6_0& scopeName) : object(std::move(obj)), scope(scopeName) {}
    virtual ~soxadmin_handle() = default;
    soxadmin_handle(const soxadmin_handle&) = delete;
    soxadmin_handle& operator=(const soxadmin_handle&) = delete;

    RVObject object;        // copy of the reply's record
    ZUTF8String_6_0 scope;  // the scope name the record was returned under

    bool boolean(const char* name) const { return object.booleanValue(name, 0, nullptr); }
};

// A handle holding N texts read from the record when it is made.
template <std::size_t N>
struct soxadmin_text_handle : soxadmin_handle {
    soxadmin_text_handle(const RVObject& obj, const ZUTF8String_6_0& scopeName, const soxadmin_context& ctx,
                         const std::array<const char*, N>& names)
        : soxadmin_handle(obj, scopeName) {
        for (std::size_t i = 0; i < N; ++i)
            held[i] = std::make_unique<std::string>(ctx.output(object.getStringValue(names[i], 0, nullptr).str()));
    }
    // The same in the code set named codesetName ("UTF8" or "local"), for a handle made without a
    // context from another handle's record.
    soxadmin_text_handle(const RVObject& obj, const ZUTF8String_6_0& scopeName, const ZUTF8String_6_0& codesetName,
                         const std::array<const char*, N>& names)
        : soxadmin_handle(obj, scopeName) {
        const bool utf8 = soxadmin_context::isUtf8Name(codesetName.getChars());
        for (std::size_t i = 0; i < N; ++i) {
            const std::string text = object.getStringValue(names[i], 0, nullptr).str();
            held[i] = std::make_unique<std::string>(utf8 ? text : oxrt::utf8ToLocal(text));
        }
    }

    // The held text i in the caller's code set, valid while the handle lives.
    const char* text(std::size_t i) const { return i < N && held[i] ? held[i]->c_str() : nullptr; }

    std::array<std::unique_ptr<std::string>, N> held;
};

// Makes a handle of type H in a block of class classid; NULL when out of memory.
template <class H, class... Args>
H* oxMakeHandle(std::uint32_t classid, Args&&... args) {
    return oxNewObject<H>(classid, std::forward<Args>(args)...);
}

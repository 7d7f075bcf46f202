// The base of the ACL and POP handles (and of the protected-object handle): a snapshot whose
// record is held under a scope named by the object as the library sent it. It keeps the code-set
// name of the context that fetched it, because its local readers convert keys and values without
// a context, and its texts (name, description) already in that code set.
#pragma once

#include "adminapi/frame/handle.h"
#include "runtime/zutil/codepage.h"

#include <oxadmin/oxadmin.h>

#include <array>
#include <memory>
#include <string>

template <std::size_t N>
struct soxadmin_scoped_handle : soxadmin_handle {
    soxadmin_scoped_handle(const RVObject& obj, const ZUTF8String_6_0& scopeName, const soxadmin_context& ctx,
                           const std::array<const char*, N>& names)
        : soxadmin_scoped_handle(obj, scopeName, ctx.codesetName, names) {}
    // Without a context: a handle made from another handle's record (an object's attached ACL)
    // takes that handle's code-set name.
    soxadmin_scoped_handle(const RVObject& obj, const ZUTF8String_6_0& scopeName, const ZUTF8String_6_0& codesetName,
                           const std::array<const char*, N>& names)
        : soxadmin_handle(obj, scopeName), codeset(codesetName) {
        for (std::size_t i = 0; i < N; ++i) {
            const std::string utf8 = object.getStringValue(names[i], 0, sc()).str();
            held[i] = std::make_unique<std::string>(this->utf8() ? utf8 : oxrt::utf8ToLocal(utf8));
        }
    }

    // The scope every read of the record passes.
    const char* sc() const { return scope.getChars(); }
    // The held text i in the caller's code set, valid while the handle lives.
    const char* text(std::size_t i) const { return i < N && held[i] ? held[i]->c_str() : nullptr; }
    bool utf8() const { return soxadmin_context::isUtf8Name(codeset.getChars()); }

    ZUTF8String_6_0 codeset;  // "UTF8" or "local"
    std::array<std::unique_ptr<std::string>, N> held;
};

// Local reading of extended attributes, shared by every handle that carries them: the names are
// the string array extattrnames, the values of one attribute the string array named by its key,
// all under the handle's scope. Results are caller-owned arrays in the handle's code set.
//
// The names into *count and *names (count 0 and no array when there are none); false when the
// conversion fails.
bool oxExtAttrNames(const soxadmin_handle& handle, const char* codeset, unsigned int* count, char*** names);
// The values of key (given in the handle's code set; converted to UTF-8 for the lookup). An absent
// attribute gives true with count 0. false when the conversion fails.
bool oxExtAttrValues(const soxadmin_handle& handle, const char* codeset, const char* key, unsigned int* count,
                     char*** values);

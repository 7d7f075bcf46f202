// The C functions of <oxadmin/azn.h> over AznAttrList and the handle registry. No exception leaves
// them: an allocation failure is AZN_S_FAILURE.
#include <oxadmin/azn.h>

#include "runtime/azn/attrlist.h"
#include "runtime/azn/pobj.h"
#include "runtime/azn/registry.h"

#include <cstdlib>
#include <cstring>
#include <new>

extern "C" OXADMIN_EXPORT const char azn_admin_svc_pluginstatus[] = "_pluginstatus";

namespace {

template <typename F>
azn_status_t guarded(F body) noexcept {
    // Turns any exception, such as bad_alloc from copyText, into AZN_S_FAILURE, so none crosses
    // the C boundary.
    try {
        return body();
    } catch (...) {
        return AZN_S_FAILURE;
    }
}

// Null and empty names are both refused.
bool validName(const char* name) { return name && *name; }

// A malloc'ed copy with a NUL after it (released by the azn_release_* functions).
char* copyText(std::string_view s) {
    // Allocated with malloc so the azn_release_* functions can free it; an empty view gives a
    // one-byte buffer holding just the NUL.
    auto* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (!p) throw std::bad_alloc();
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    return p;
}

template <typename F>
azn_status_t addValue(azn_attrlist_h_t h, const char* name, F makeValue) {
    return guarded([&]() -> azn_status_t {
        AznAttrList* l = azn_registry_find(h);
        if (!l) return AZN_S_INVALID_ATTRLIST_HANDLE;
        if (!validName(name)) return AZN_S_INVALID_ATTR_NAME;
        // The value is built only after the handle and name pass, and add appends to an existing
        // entry of the same name rather than making a second one.
        l->add(name, makeValue());
        return AZN_S_COMPLETE;
    });
}

// Finds value index of name and hands it to use; a wanted type of 0 accepts any type.
template <typename F>
azn_status_t withValue(azn_attrlist_h_t h, const char* name, unsigned index, unsigned wanted, void* out, F use) {
    return guarded([&]() -> azn_status_t {
        AznAttrList* l = azn_registry_find(h);
        if (!l) return AZN_S_INVALID_ATTRLIST_HANDLE;
        if (!validName(name)) return AZN_S_INVALID_ATTR_NAME;
        if (!out) return AZN_S_INVALID_VALUE;
        const AznAttrEntry* e = l->find(name);
        if (!e) return AZN_S_INVALID_ATTR_NAME;
        // Checks run handle, name, out, entry, index, then type, so the first failing one chooses
        // the status returned.
        if (index >= e->values.size()) return AZN_S_ATTR_INVALID_INDEX;
        const AznAttrValue& v = e->values[index];
        // Relies on AznValueType numbers matching AZN_TYPE_*; asking for AZN_TYPE_STRING on a
        // ulong value, for example, gives a type mismatch.
        if (wanted != 0 && static_cast<unsigned>(v.type) != wanted) return AZN_S_ATTR_TYPE_MISMATCH;
        return use(v);
    });
}

// Fills a caller's azn_pobj_t from a decoded object.
void exportPobj(const RvPobj& p, azn_pobj_t* out) {
    // If copying the description throws, name is freed before rethrowing, so the caller's struct
    // stays unwritten and nothing is leaked.
    char* name = copyText(p.name);
    char* description = nullptr;
    try {
        description = copyText(p.description);
    } catch (...) {
        std::free(name);
        throw;
    }
    *out = azn_pobj_t{name, p.type, description, p.is_policy_attachable ? 1 : 0};
}

azn_status_t decodePobj(const void* bytes, std::size_t length, azn_pobj_t* out) {
    RvPobj p;
    // A failed decode returns before anything is written to out.
    if (rvAsnDecodeObj(bytes, length, p) != 0) return AZN_S_INVALID_POBJ;
    exportPobj(p, out);
    return AZN_S_COMPLETE;
}

}  // namespace

extern "C" {

azn_status_t azn_attrlist_create(azn_attrlist_h_t* attr_list) {
    if (!attr_list) return AZN_S_INVALID_ATTRLIST_HANDLE;
    // The registry owns the new list; the caller's handle is written only once adding succeeds.
    return guarded([&] {
        *attr_list = azn_registry_add(std::make_unique<AznAttrList>());
        return AZN_S_COMPLETE;
    });
}

azn_status_t azn_attrlist_delete(azn_attrlist_h_t* attr_list) {
    // A handle the registry does not remove is refused; on success the caller's handle is reset to
    // AZN_C_INVALID_HANDLE.
    if (!attr_list || !azn_registry_remove(*attr_list)) return AZN_S_INVALID_ATTRLIST_HANDLE;
    *attr_list = AZN_C_INVALID_HANDLE;
    return AZN_S_COMPLETE;
}

azn_status_t azn_attrlist_add_entry(azn_attrlist_h_t attr_list, const char* name, const char* string_value) {
    if (!string_value) return AZN_S_INVALID_VALUE;
    return addValue(attr_list, name, [&] { return AznAttrValue::string(string_value); });
}

azn_status_t azn_attrlist_add_entry_buffer(azn_attrlist_h_t attr_list, const char* name,
                                           const azn_buffer_desc* buffer_value) {
    // A null value pointer is allowed only with length 0, which stores an empty buffer.
    if (!buffer_value || (!buffer_value->value && buffer_value->length != 0)) return AZN_S_INVALID_VALUE;
    return addValue(attr_list, name, [&] {
        const char* bytes = static_cast<const char*>(buffer_value->value);
        return AznAttrValue::buffer(bytes ? std::string_view(bytes, buffer_value->length) : std::string_view());
    });
}

azn_status_t azn_attrlist_add_entry_ulong(azn_attrlist_h_t attr_list, const char* name, unsigned long ulong_value) {
    return addValue(attr_list, name, [&] { return AznAttrValue::number(ulong_value); });
}

azn_status_t azn_attrlist_add_entry_pobj(azn_attrlist_h_t attr_list, const char* name, const azn_pobj_t* pobj_value) {
    if (!pobj_value) return AZN_S_INVALID_VALUE;
    return addValue(attr_list, name, [&] {
        // Null name or description become empty strings; the object is stored encoded, so each
        // retrieval decodes it again.
        RvPobj p{pobj_value->name ? pobj_value->name : "", pobj_value->type,
                 pobj_value->description ? pobj_value->description : "", pobj_value->is_policy_attachable != 0};
        return AznAttrValue::pobj(rvAsnEncodeObj(p));
    });
}

azn_status_t azn_attrlist_get_num_entries(azn_attrlist_h_t attr_list, unsigned int* num_entries) {
    AznAttrList* l = azn_registry_find(attr_list);
    if (!l) return AZN_S_INVALID_ATTRLIST_HANDLE;
    // The count is of distinct names, not of values.
    if (!num_entries) return AZN_S_INVALID_VALUE;
    *num_entries = static_cast<unsigned>(l->size());
    return AZN_S_COMPLETE;
}

azn_status_t azn_attrlist_get_entry_name(azn_attrlist_h_t attr_list, unsigned int index, char** name) {
    return guarded([&]() -> azn_status_t {
        AznAttrList* l = azn_registry_find(attr_list);
        if (!l) return AZN_S_INVALID_ATTRLIST_HANDLE;
        if (!name) return AZN_S_INVALID_VALUE;
        // index follows the order in which names were first added; the copied name is the caller's
        // to release with azn_release_string.
        if (index >= l->size()) return AZN_S_ATTR_INVALID_INDEX;
        *name = copyText(l->entries()[index].name);
        return AZN_S_COMPLETE;
    });
}

azn_status_t azn_attrlist_name_get_num(azn_attrlist_h_t attr_list, const char* name, unsigned int* num_values) {
    AznAttrList* l = azn_registry_find(attr_list);
    if (!l) return AZN_S_INVALID_ATTRLIST_HANDLE;
    if (!validName(name)) return AZN_S_INVALID_ATTR_NAME;
    if (!num_values) return AZN_S_INVALID_VALUE;
    const AznAttrEntry* e = l->find(name);
    // An absent name is an error rather than a count of 0.
    if (!e) return AZN_S_INVALID_ATTR_NAME;
    *num_values = static_cast<unsigned>(e->values.size());
    return AZN_S_COMPLETE;
}

azn_status_t azn_attrlist_get_entry_value(azn_attrlist_h_t attr_list, const char* name, unsigned int value_index,
                                          azn_attr_value_t* value) {
    return withValue(attr_list, name, value_index, 0, value, [&](const AznAttrValue& v) {
        // Unlike the typed getters this copies nothing: string and buffer point into the list's
        // own storage, valid only until the list changes or is deleted, and must not be passed to
        // azn_release_*. The length comes from size(), so a ulong reports sizeof(unsigned long).
        azn_attr_value_t out{static_cast<unsigned>(v.type), v.size(), nullptr, {0, nullptr}, 0};
        switch (v.type) {
            case AznValueType::String: out.string = v.bytes.c_str(); break;
            case AznValueType::Buffer:
            case AznValueType::Pobj: out.buffer = {v.bytes.size(), const_cast<char*>(v.bytes.data())}; break;
            case AznValueType::ULong: out.ulong_value = v.ulong; break;
        }
        *value = out;
        return AZN_S_COMPLETE;
    });
}

azn_status_t azn_attrlist_get_entry_string_value(azn_attrlist_h_t attr_list, const char* name,
                                                 unsigned int value_index, char** string_value) {
    // The stored text is copied, so the caller releases it with azn_release_string.
    return withValue(attr_list, name, value_index, AZN_TYPE_STRING, string_value, [&](const AznAttrValue& v) {
        *string_value = copyText(v.bytes);
        return AZN_S_COMPLETE;
    });
}

azn_status_t azn_attrlist_get_entry_buffer_value(azn_attrlist_h_t attr_list, const char* name,
                                                 unsigned int value_index, azn_buffer_desc* buffer_value) {
    // The copy gets a NUL after it, though length counts only the stored bytes.
    return withValue(attr_list, name, value_index, AZN_TYPE_BUFFER, buffer_value, [&](const AznAttrValue& v) {
        *buffer_value = {v.bytes.size(), copyText(v.bytes)};
        return AZN_S_COMPLETE;
    });
}

azn_status_t azn_attrlist_get_entry_ulong_value(azn_attrlist_h_t attr_list, const char* name,
                                                unsigned int value_index, unsigned long* ulong_value) {
    return withValue(attr_list, name, value_index, AZN_TYPE_ULONG, ulong_value, [&](const AznAttrValue& v) {
        *ulong_value = v.ulong;
        return AZN_S_COMPLETE;
    });
}

azn_status_t azn_attrlist_get_entry_pobj_value(azn_attrlist_h_t attr_list, const char* name,
                                               unsigned int value_index, azn_pobj_t* pobj_value) {
    return withValue(attr_list, name, value_index, AZN_TYPE_POBJ, pobj_value, [&](const AznAttrValue& v) {
        // Decoded on each call, giving a new malloc'ed name and description for azn_release_pobj.
        return decodePobj(v.bytes.data(), v.bytes.size(), pobj_value);
    });
}

azn_status_t azn_pobj_decode(const void* bytes, size_t length, azn_pobj_t* pobj) {
    if (!pobj) return AZN_S_INVALID_VALUE;
    // Guarded because exporting the decoded object may throw bad_alloc.
    return guarded([&] { return decodePobj(bytes, length, pobj); });
}

azn_status_t azn_release_string(char** string) {
    if (string) {
        // A null argument or an already released pointer is accepted, since free ignores null;
        // clearing the pointer makes a second release do nothing.
        std::free(*string);
        *string = nullptr;
    }
    return AZN_S_COMPLETE;
}

azn_status_t azn_release_buffer(azn_buffer_desc* buffer) {
    if (buffer) {
        std::free(buffer->value);
        *buffer = {0, nullptr};
    }
    return AZN_S_COMPLETE;
}

azn_status_t azn_release_pobj(azn_pobj_t* pobj) {
    if (pobj) {
        std::free(pobj->name);
        std::free(pobj->description);
        *pobj = {nullptr, 0, nullptr, 0};
    }
    return AZN_S_COMPLETE;
}

// Returns the list behind the handle, or null for a handle the registry does not know.
void* azn_handle_resolve(azn_attrlist_h_t handle) { return azn_registry_find(handle); }

}  // extern "C"

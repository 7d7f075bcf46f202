// Trace dumps of authorization attribute lists and protected-object values (level 9).
#include "adminapi/frame/api_call.h"
#include "runtime/azn/attrlist.h"
#include "runtime/azn/pobj.h"
#include "runtime/svc/trace.h"

#include <oxadmin/azn.h>
#include <oxadmin/oxadmin.h>

#include <cinttypes>
#include <string>

namespace {

// Casts the subcomponent to unsigned so that callers passing either the int or the unsigned form
// reach the same trace call under bca_svc_handle.
#define OX_DUMP_LINE(sub, level, ...) RV_TRACE(bca_svc_handle, static_cast<unsigned>(sub), level, __VA_ARGS__)

// Gives a pointer as the unsigned long that the %lx fields of the trace lines expect.
unsigned long addr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)); }

// Decodes len bytes as an encoded protected object and traces its fields at the detail level. A
// decode failure is traced at level 1 with its status and comes back as errcode(1, status).
// Success gives errcode(0, 0).
std::uint64_t dumpPobj(const void* bytes, std::size_t len, int sub) {
    RvPobj pobj;
    // pobj is read only after a zero status.
    if (std::uint32_t status = rvAsnDecodeObj(bytes, len, pobj); status != 0) {
        OX_DUMP_LINE(sub, 1, "status:  0x%8.8lx\n", static_cast<unsigned long>(status));
        return errcode(1, status);
    }
    OX_DUMP_LINE(sub, OX_DETAIL_LEVEL, "pobj details\n");
    OX_DUMP_LINE(sub, OX_DETAIL_LEVEL, "pobj.name = %s\n", pobj.name.c_str());
    OX_DUMP_LINE(sub, OX_DETAIL_LEVEL, "pobj.type = %d\n", static_cast<int>(pobj.type));
    OX_DUMP_LINE(sub, OX_DETAIL_LEVEL, "pobj.description = %s\n", pobj.description.c_str());
    OX_DUMP_LINE(sub, OX_DETAIL_LEVEL, "pobj.is_policy_attachable = %d\n", pobj.is_policy_attachable ? 1 : 0);
    return errcode(0, 0);
}

}  // namespace

OXADMIN_API unsigned long oxadmin_azn_attrlist_dump_pobj_svc(const azn_attr_value_t* value, int subcomponent) {
    // A NULL value, or one of any type other than AZN_TYPE_POBJ, gives errcode(60, 0) without
    // decoding anything.
    if (!value || value->type != AZN_TYPE_POBJ) return static_cast<unsigned long>(errcode(60, 0));
    return static_cast<unsigned long>(dumpPobj(value->buffer.value, value->buffer.length, subcomponent));
}

OXADMIN_API void oxadmin_azn_attrlist_dump_svc(azn_attrlist_h_t attrlist, int subcomponent) {
    const auto sub = static_cast<unsigned>(subcomponent);
    // The level is checked once up front, so with tracing off no handle is resolved and no entry
    // is visited.
    if (!rv_svc_enabled(bca_svc_handle, sub, OX_DETAIL_LEVEL)) return;
    const auto* list = static_cast<const AznAttrList*>(azn_handle_resolve(attrlist));
    // A handle that does not resolve prints nothing at all.
    if (!list) return;
    const auto& entries = list->entries();
    // The range printed is the entries' contiguous storage, from the front to the front plus size.
    // For 3 entries, end lies three elements past first. Both are NULL for an empty list.
    const void* first = entries.empty() ? nullptr : &entries.front();
    const void* end = entries.empty() ? nullptr : &entries.front() + entries.size();
    OX_DUMP_LINE(sub, OX_DETAIL_LEVEL,
                 "\nAttribute list - handle: 0x%08lx, actual: 0x%08lx\n  [[ list: 0x%08lx to 0x%08lx (%d attr_t structs) ]]\n",
                 attrlist, addr(list), addr(first), addr(end), static_cast<int>(entries.size()));
    // i numbers the entries from 0. j restarts at 0 for each entry's values.
    int i = 0;
    for (const AznAttrEntry& e : entries) {
        OX_DUMP_LINE(sub, OX_DETAIL_LEVEL, "\n  Entry %d: name: %s, valcount: %d, list: 0x%08lx\n", i++, e.name.c_str(),
                     static_cast<int>(e.values.size()), addr(e.values.data()));
        int j = 0;
        for (const AznAttrValue& v : e.values) {
            const int size = static_cast<int>(v.size());
            switch (v.type) {
                case AznValueType::String:
                    OX_DUMP_LINE(sub, OX_DETAIL_LEVEL, "     val(%d): size: %d, string: '%s'\n", j, size, v.bytes.c_str());
                    break;
                case AznValueType::Buffer:
                    OX_DUMP_LINE(sub, OX_DETAIL_LEVEL, "     val(%d): size: %d, buffer: 0x%08lx.\n", j, size, addr(v.bytes.data()));
                    break;
                case AznValueType::ULong:
                    OX_DUMP_LINE(sub, OX_DETAIL_LEVEL, "     val(%d): size: %d, ulong: 0x%0lx\n", j, size, v.ulong);
                    break;
                case AznValueType::Pobj:
                    // The line is left open: dumpPobj's own lines follow it, or an error line when
                    // decoding fails.
                    OX_DUMP_LINE(sub, OX_DETAIL_LEVEL, "     val(%d): size: %d, ", j, size);
                    if (dumpPobj(v.bytes.data(), v.bytes.size(), subcomponent) != 0)
                        OX_DUMP_LINE(sub, OX_DETAIL_LEVEL, "Error in dumping pobj valtype\n");
                    break;
                // Any other type prints only its index and size.
                default:
                    OX_DUMP_LINE(sub, OX_DETAIL_LEVEL, "     val(%d): size: %d, unknown attribute type - not a string/buffer/pobj\n",
                                 j, size);
            }
            ++j;
        }
    }
}

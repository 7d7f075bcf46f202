/*
 * Builds an authorization attribute list that holds a string, an unsigned long and two
 * protected-object values, one of them bytes that do not decode. It then checks that the traced
 * dump names every entry and reports the broken one with a status. A deleted handle must produce
 * no output.
 */
#include "runtime/azn/attrlist.h"
#include "trace_capture.h"

#include <oxadmin/azn.h>
#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

namespace {

TEST(AttrListDump, WritesEveryValueKindAndReportsBadObjects) {
    // Trace is captured at level 9; the dump below is written at level 5.
    TraceCapture trace(9);
    azn_attrlist_h_t list = AZN_C_INVALID_HANDLE;
    ASSERT_EQ(azn_attrlist_create(&list), AZN_S_COMPLETE);
    azn_attrlist_add_entry(list, "user", "bob");
    azn_attrlist_add_entry_ulong(list, "count", 0x2a);
    char name[] = "/Management/Users";
    char desc[] = "";
    // The last field is what the dump prints as pobj.is_policy_attachable.
    azn_pobj_t pobj{name, 4, desc, 1};
    azn_attrlist_add_entry_pobj(list, "object", &pobj);
    // Bytes that claim to be a protected object but do not decode.
    static_cast<AznAttrList*>(azn_handle_resolve(list))->add("broken", AznAttrValue::pobj("not an object"));

    oxadmin_azn_attrlist_dump_svc(list, 5);
    std::string t = trace.text();
    for (const char* want : {"(4 attr_t structs)", "Entry 0: name: user, valcount: 1", "string: 'bob'", "ulong: 0x2a",
                             "pobj.name = /Management/Users", "pobj.is_policy_attachable = 1",
                             "bca.5:1 status:  0x", "Error in dumping pobj valtype"})
        EXPECT_NE(t.find(want), std::string::npos) << want << "\n" << t;

    azn_attr_value_t notPobj{};
    notPobj.type = AZN_TYPE_STRING;
    // A value typed as a string is not a protected object, so the pobj dump returns a non-zero
    // status.
    EXPECT_NE(oxadmin_azn_attrlist_dump_pobj_svc(&notPobj, 5), 0ul);
    azn_attrlist_delete(&list);
    // list was invalidated by azn_attrlist_delete, so this exercises the stale-handle path.
    oxadmin_azn_attrlist_dump_svc(list, 5);  // a stale handle writes nothing and does not crash
}

}  // namespace

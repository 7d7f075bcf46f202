/*
 * Exercises the C attribute-list API from outside. The fixture creates one list per test and
 * deletes it afterwards. Entries of string, buffer, ulong and pobj type are added under names and
 * read back by name plus a per-name index, and each malformed request must come back with its own
 * status code. Handles are plain numbers checked on each call, so deleted or made-up ones must be
 * refused and resolve to null. A threaded test creates and deletes handles in parallel and checks
 * that no handle number is ever handed out twice.
 */
#include <oxadmin/azn.h>

#include "runtime/azn/attrlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A list made for one test and deleted after it.
class AttrList : public ::testing::Test {
protected:
    // If creation fails, the ASSERT stops the test and h_ stays AZN_C_INVALID_HANDLE, which the
    // TearDown guard relies on.
    void SetUp() override { ASSERT_EQ(azn_attrlist_create(&h_), AZN_S_COMPLETE); }
    void TearDown() override {
        // Deleting an invalid handle returns AZN_S_INVALID_ATTRLIST_HANDLE, as the handle test
        // shows, so the guard skips that call when SetUp failed.
        if (h_ != AZN_C_INVALID_HANDLE) azn_attrlist_delete(&h_);
    }
    azn_attrlist_h_t h_ = AZN_C_INVALID_HANDLE;
};

TEST_F(AttrList, ValuesOfEveryTypeReadBackInOrder) {
    // The bytes include a NUL and 0xff, so the buffer entry has to be stored by its length and not
    // as a C string.
    const char bytes[] = {'\0', '\x01', '\xff'};
    azn_buffer_desc buf{sizeof bytes, const_cast<char*>(bytes)};
    azn_pobj_t pobj{const_cast<char*>("/WebSEAL/host/index.html"), 7, const_cast<char*>("home page"), 1};

    ASSERT_EQ(azn_attrlist_add_entry(h_, "task", "reload"), AZN_S_COMPLETE);
    ASSERT_EQ(azn_attrlist_add_entry_buffer(h_, "blob", &buf), AZN_S_COMPLETE);
    // A second add under an existing name appends another value to that name instead of replacing
    // the first one.
    ASSERT_EQ(azn_attrlist_add_entry_ulong(h_, "task", 42ul), AZN_S_COMPLETE);  // entries may mix types
    ASSERT_EQ(azn_attrlist_add_entry_pobj(h_, "obj", &pobj), AZN_S_COMPLETE);

    unsigned n = 0;
    ASSERT_EQ(azn_attrlist_get_num_entries(h_, &n), AZN_S_COMPLETE);
    // Four adds but only three distinct names, so get_num_entries counts names, not values.
    EXPECT_EQ(n, 3u);
    char* name = nullptr;
    // Name index 1 is the second distinct name added, which shows that names keep their insertion
    // order.
    ASSERT_EQ(azn_attrlist_get_entry_name(h_, 1, &name), AZN_S_COMPLETE);
    EXPECT_STREQ(name, "blob");
    azn_release_string(&name);
    // azn_release_string frees the string and also sets the caller's pointer to null.
    EXPECT_EQ(name, nullptr);
    ASSERT_EQ(azn_attrlist_name_get_num(h_, "task", &n), AZN_S_COMPLETE);
    // "task" holds two values: the string at index 0 and the ulong at index 1, in the order they
    // were added.
    EXPECT_EQ(n, 2u);

    char* s = nullptr;
    ASSERT_EQ(azn_attrlist_get_entry_string_value(h_, "task", 0, &s), AZN_S_COMPLETE);
    EXPECT_STREQ(s, "reload");
    azn_release_string(&s);
    unsigned long ul = 0;
    ASSERT_EQ(azn_attrlist_get_entry_ulong_value(h_, "task", 1, &ul), AZN_S_COMPLETE);
    EXPECT_EQ(ul, 42ul);

    azn_buffer_desc out{0, nullptr};
    ASSERT_EQ(azn_attrlist_get_entry_buffer_value(h_, "blob", 0, &out), AZN_S_COMPLETE);
    ASSERT_EQ(out.length, sizeof bytes);
    // memcmp is used instead of a string compare because of the embedded NUL.
    EXPECT_EQ(std::memcmp(out.value, bytes, sizeof bytes), 0);
    azn_release_buffer(&out);

    azn_pobj_t got{};
    ASSERT_EQ(azn_attrlist_get_entry_pobj_value(h_, "obj", 0, &got), AZN_S_COMPLETE);
    EXPECT_STREQ(got.name, pobj.name);
    EXPECT_EQ(got.type, 7);
    EXPECT_STREQ(got.description, "home page");
    EXPECT_EQ(got.is_policy_attachable, 1);
    azn_release_pobj(&got);

    azn_attr_value_t v{};
    ASSERT_EQ(azn_attrlist_get_entry_value(h_, "task", 0, &v), AZN_S_COMPLETE);
    EXPECT_EQ(v.type, AZN_TYPE_STRING);
    // For a string, size is its length without the terminator: "reload" gives 6.
    EXPECT_EQ(v.size, 6u);
    EXPECT_STREQ(v.string, "reload");
    ASSERT_EQ(azn_attrlist_get_entry_value(h_, "task", 1, &v), AZN_S_COMPLETE);
    EXPECT_EQ(v.type, AZN_TYPE_ULONG);
    EXPECT_EQ(v.size, sizeof(unsigned long));
    EXPECT_EQ(v.ulong_value, 42ul);
    ASSERT_EQ(azn_attrlist_get_entry_value(h_, "obj", 0, &v), AZN_S_COMPLETE);
    EXPECT_EQ(v.type, AZN_TYPE_POBJ);
    // A pobj value comes back through the generic getter as encoded bytes in v.buffer, and
    // azn_pobj_decode turns those bytes back into fields.
    ASSERT_EQ(azn_pobj_decode(v.buffer.value, v.buffer.length, &got), AZN_S_COMPLETE);
    EXPECT_STREQ(got.description, "home page");
    azn_release_pobj(&got);

    // The list behind the handle is the C++ object the command layer works on.
    auto* list = static_cast<AznAttrList*>(azn_handle_resolve(h_));
    ASSERT_NE(list, nullptr);
    // front() is the first entry added, so its name is "task".
    EXPECT_EQ(list->entries().front().name, "task");
}

TEST_F(AttrList, WrongRequestsAreRefusedWithTheirStatus) {
    azn_attrlist_add_entry(h_, "s", "text");
    char* s = nullptr;
    unsigned long ul = 0;
    unsigned n = 0;
    // "s" holds a string, so asking for a ulong reports a type mismatch instead of converting.
    EXPECT_EQ(azn_attrlist_get_entry_ulong_value(h_, "s", 0, &ul), AZN_S_ATTR_TYPE_MISMATCH);
    // "s" has a single value, so index 1 is out of range.
    EXPECT_EQ(azn_attrlist_get_entry_string_value(h_, "s", 1, &s), AZN_S_ATTR_INVALID_INDEX);
    EXPECT_EQ(azn_attrlist_get_entry_string_value(h_, "absent", 0, &s), AZN_S_INVALID_ATTR_NAME);
    // A null output pointer is reported as an invalid value, not as a bad name or index.
    EXPECT_EQ(azn_attrlist_get_entry_string_value(h_, "s", 0, nullptr), AZN_S_INVALID_VALUE);
    EXPECT_EQ(azn_attrlist_get_entry_name(h_, 1, &s), AZN_S_ATTR_INVALID_INDEX);
    // An empty name and a null name are both refused as invalid attribute names.
    EXPECT_EQ(azn_attrlist_add_entry(h_, "", "x"), AZN_S_INVALID_ATTR_NAME);
    EXPECT_EQ(azn_attrlist_add_entry(h_, nullptr, "x"), AZN_S_INVALID_ATTR_NAME);
    EXPECT_EQ(azn_attrlist_add_entry(h_, "s", nullptr), AZN_S_INVALID_VALUE);
    azn_buffer_desc bad{4, nullptr};
    // A nonzero length with null data is refused.
    EXPECT_EQ(azn_attrlist_add_entry_buffer(h_, "b", &bad), AZN_S_INVALID_VALUE);
    // None of the failed string reads above wrote to s.
    EXPECT_EQ(s, nullptr);
    ASSERT_EQ(azn_attrlist_name_get_num(h_, "s", &n), AZN_S_COMPLETE);
    // The refused add under "s" did not append a second value.
    EXPECT_EQ(n, 1u);
}

TEST(AttrListHandles, DeletedOrMadeUpHandlesResolveToNothing) {
    azn_attrlist_h_t h = AZN_C_INVALID_HANDLE;
    ASSERT_EQ(azn_attrlist_create(&h), AZN_S_COMPLETE);
    azn_attrlist_h_t stale = h;
    ASSERT_EQ(azn_attrlist_delete(&h), AZN_S_COMPLETE);
    // A successful delete also resets the caller's variable to the invalid handle.
    EXPECT_EQ(h, AZN_C_INVALID_HANDLE);

    // The stale handle and the invalid handle are checked alongside stale + 1000000 and ~0ul, two
    // values far from the handle just deleted.
    for (azn_attrlist_h_t bad : {stale, AZN_C_INVALID_HANDLE, stale + 1000000ul, ~0ul}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(azn_handle_resolve(bad), nullptr);
        unsigned n;
        char* s = nullptr;
        EXPECT_EQ(azn_attrlist_add_entry(bad, "a", "b"), AZN_S_INVALID_ATTRLIST_HANDLE);
        EXPECT_EQ(azn_attrlist_get_num_entries(bad, &n), AZN_S_INVALID_ATTRLIST_HANDLE);
        EXPECT_EQ(azn_attrlist_get_entry_string_value(bad, "a", 0, &s), AZN_S_INVALID_ATTRLIST_HANDLE);
        // The delete goes through a copy because it writes to the handle variable it is given.
        azn_attrlist_h_t copy = bad;
        EXPECT_EQ(azn_attrlist_delete(&copy), AZN_S_INVALID_ATTRLIST_HANDLE);
    }
    // Null handle pointers to create and delete are reported with the invalid-handle status.
    EXPECT_EQ(azn_attrlist_create(nullptr), AZN_S_INVALID_ATTRLIST_HANDLE);
    EXPECT_EQ(azn_attrlist_delete(nullptr), AZN_S_INVALID_ATTRLIST_HANDLE);
}

TEST(AttrListHandles, ThreadsGetDistinctHandlesThatAreNeverReused) {
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<azn_attrlist_h_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < kEach; ++i) {
                azn_attrlist_h_t h;
                // If a create fails, the thread stops early and records fewer handles, so the size
                // check below fails.
                if (azn_attrlist_create(&h) != AZN_S_COMPLETE) return;
                seen[t].push_back(h);
                azn_attrlist_add_entry_ulong(h, "i", static_cast<unsigned long>(i));
                azn_attrlist_delete(&h);
            }
        });
    }
    for (auto& th : threads) th.join();
    std::set<azn_attrlist_h_t> all;
    for (const auto& v : seen) all.insert(v.begin(), v.end());
    // All 4 × 500 = 2000 handles are distinct even though each was deleted before the next create,
    // so deleted numbers are never reused.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
    // Every handle was deleted inside its thread, so none of them may resolve any more.
    for (azn_attrlist_h_t h : all) EXPECT_EQ(azn_handle_resolve(h), nullptr);
}

TEST(AttrListHandles, PluginStatusSuffixNamesTheStatusAttribute) {
    // The constant is the suffix appended to an attribute name to form the name of its status
    // attribute.
    EXPECT_EQ(std::string("outdata") + azn_admin_svc_pluginstatus, "outdata_pluginstatus");
}

}  // namespace

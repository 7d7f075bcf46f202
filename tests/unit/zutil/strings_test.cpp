/*
 * Checks conversion between UTF-8 and the encoding of the current LC_CTYPE locale, with one '?'
 * for each character that cannot be converted, and the UTF-8 string type's case mapping,
 * comparison and appending. It also checks that ZArrayList_6_0 owns its elements, deep-copying
 * them when the list is copied and deleting them on removal, assignment and destruction, and that
 * it sorts stably. Last, it checks that ZLock_6_0 can be taken twice by one thread while another
 * thread's tryLock fails.
 */
#include <oxadmin/zutil.h>

#include "runtime/zutil/codepage.h"
#include "runtime/zutil/lock.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Switches LC_CTYPE for one test and back.
class LocaleScope {
public:
    // The old name is copied into a string because a later setlocale call may overwrite the text
    // the returned pointer refers to.
    explicit LocaleScope(const char* name) : old_(setlocale(LC_CTYPE, nullptr)) { ok_ = setlocale(LC_CTYPE, name) != nullptr; }
    ~LocaleScope() { setlocale(LC_CTYPE, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

TEST(CodePage, Latin1RoundTripKeepsUmlauts) {
    LocaleScope loc("de_DE.ISO-8859-1");
    ASSERT_TRUE(loc.ok()) << "locale de_DE.ISO-8859-1 missing: run scripts/bootstrap";
    const std::string utf8 = "J\xC3\xBCrgen M\xC3\xBCller";  // Jürgen Müller
    ZLCString_6_0 local(ZUTF8String_6_0(utf8.c_str()));
    EXPECT_EQ(local.str(), "J\xFCrgen M\xFCller");
    // Each ü is two UTF-8 bytes but one Latin-1 byte, so the two umlauts make the local text two
    // bytes shorter.
    EXPECT_EQ(local.length(), utf8.size() - 2);
    EXPECT_EQ(ZUTF8String_6_0(local).str(), utf8);
}

TEST(CodePage, UnconvertibleTextBecomesQuestionMarks) {
    LocaleScope loc("de_DE.ISO-8859-1");
    ASSERT_TRUE(loc.ok());
    struct Case { const char* utf8; const char* local; } cases[] = {
        {"a\xE2\x82\xAC" "b", "a?b"},             // euro sign has no Latin-1 form
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},        // two CJK characters, one '?' each
        {"x\xFFy", "x?y"},                         // invalid UTF-8 byte
        {"tail\xC3", "tail?"},                     // truncated sequence at the end
        {"", ""},
    };
    // Each character with no Latin-1 form, each stray byte and each cut-off sequence gives exactly
    // one '?'.
    for (const auto& c : cases) EXPECT_EQ(oxrt::utf8ToLocal(c.utf8), c.local) << c.utf8;
}

TEST(CodePage, Utf8LocaleCopiesValidAndRepairsInvalid) {
    LocaleScope loc("C.UTF-8");
    ASSERT_TRUE(loc.ok());
    EXPECT_EQ(oxrt::localToUtf8("J\xC3\xBCrgen"), "J\xC3\xBCrgen");
    // The lead byte 0xC3 is followed by '(' rather than a continuation byte, so it alone becomes
    // '?' and '(' is kept.
    EXPECT_EQ(oxrt::localToUtf8("bad\xC3("), "bad?(");
}

TEST(CodePage, AsciiLocaleReplacesEverythingAbove127) {
    LocaleScope loc("C");
    ASSERT_TRUE(loc.ok());
    EXPECT_EQ(oxrt::utf8ToLocal("M\xC3\xBCller"), "M?ller");
}

TEST(Utf8String, LowerCaseCompareAndAppend) {
    ZUTF8String_6_0 s("User \xC3\x9C" "BER");  // "User ÜBER"
    EXPECT_EQ(s.toLower().str(), "user \xC3\xBC" "ber");
    EXPECT_EQ(ZUTF8String_6_0("abc").compareIgnoreCase(ZUTF8String_6_0("ABC")), 0);
    EXPECT_LT(ZUTF8String_6_0("abc").compare(ZUTF8String_6_0("abd")), 0);
    ZUTF8String_6_0 t(static_cast<const char*>(nullptr));
    EXPECT_TRUE(t.isEmpty());
    t += "x";
    // A null pointer appends nothing, and the length form takes only the first byte of "yz".
    t.append(nullptr);
    t.append("yz", 1);
    EXPECT_STREQ(t.getChars(), "xy");
    EXPECT_TRUE(ZUTF8String_6_0("login").startsWith("log"));
}

struct Num : ZObject_6_0 {
    // Counts live instances through the shared counter, so the tests see every copy clone makes
    // and every delete.
    explicit Num(int value, int* counter = nullptr) : v(value), alive(counter) { if (alive) ++*alive; }
    Num(const Num& o) : ZObject_6_0(o), v(o.v), alive(o.alive) { if (alive) ++*alive; }
    ~Num() override { if (alive) --*alive; }
    ZObject_6_0* clone() const override { return new Num(*this); }
    int compare(const ZObject_6_0& o) const override { return v - static_cast<const Num&>(o).v; }
    int v;
    int* alive;
};

TEST(ArrayList, OwnsDeepCopiesAndDeletesElements) {
    int alive = 0;
    {
        ZArrayList_6_0 list;
        for (int v : {3, 1, 2}) list.add(new Num(v, &alive));
        // The null is not stored: the size stays 3.
        list.add(nullptr);
        EXPECT_EQ(list.size(), 3u);
        ZArrayList_6_0 copy(list);
        EXPECT_EQ(alive, 6);
        EXPECT_NE(copy.get(0), list.get(0));
        // removeAt deletes the element it drops; an index past the end returns false.
        EXPECT_TRUE(list.removeAt(0));
        EXPECT_FALSE(list.removeAt(5));
        EXPECT_EQ(alive, 5);
        EXPECT_EQ(list.get(7), nullptr);
        // remove hands the element back undeleted, so the test deletes it: two are left in list
        // and two in copy.
        ZObject_6_0* taken = copy.remove(0);
        delete taken;
        // Assignment deletes copy's two elements and clones list's two, so the count stays at 4.
        copy = list;
        EXPECT_EQ(alive, 4);
    }
    EXPECT_EQ(alive, 0);
}

TEST(ArrayList, SortsStablyWithComparatorOrOwnOrder) {
    ZArrayList_6_0 list;
    for (int v : {5, -1, 3, 3, 0}) list.add(new Num(v));
    // Index 2 holds the first of the two 3s; after sorting it must still come before the other
    // one.
    ZObject_6_0* firstThree = list.get(2);
    list.sort();
    std::string order;
    for (std::size_t i = 0; i < list.size(); ++i) order += std::to_string(static_cast<Num*>(list.get(i))->v) + " ";
    EXPECT_EQ(order, "-1 0 3 3 5 ");
    EXPECT_EQ(list.get(2), firstThree);  // stable
    list.sort([](const ZObject_6_0* a, const ZObject_6_0* b) { return b->compare(*a); });
    EXPECT_EQ(static_cast<Num*>(list.get(0))->v, 5);
}

TEST(Lock, IsReentrantAndExcludesOtherThreads) {
    ZLock_6_0 lock;
    int counter = 0;
    {
        ZResourceLock_6_0 outer(lock);
        ZResourceLock_6_0 inner(lock);  // same thread again: no deadlock
        // Run on another thread, because the owning thread would simply take the lock again.
        std::thread other([&] { EXPECT_FALSE(lock.tryLock()); });
        other.join();
        ++counter;
    }
    std::thread other([&] {
        ZResourceLock_6_0 g(lock);
        ++counter;
    });
    other.join();
    EXPECT_EQ(counter, 2);
}

}  // namespace

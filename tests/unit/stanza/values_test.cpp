// Reading and changing values: multi-valued keys, missing keys, the modified flag.
#include "stanza_test_support.h"

#include <functional>
#include <vector>

using stanza_test::fixture;
using stanza_test::StanzaTest;

namespace {

// Every test starts with sample.conf loaded into props_. replicas() collects every [manager]
// replica value in file order through the value iterator.
class StanzaValues : public StanzaTest {
protected:
    void SetUp() override {
        StanzaTest::SetUp();
        props_.load(fixture("sample.conf").c_str());
    }
    std::vector<std::string> replicas() const {
        std::vector<std::string> out;
        for (ZStanzaValueIterator_6_0 it = props_.getValues("manager", "replica"); it.hasNext();) out.push_back(it.next().str());
        return out;
    }
    ZStanzaFileProperties_6_0 props_;
};

using Strings = std::vector<std::string>;

// Manager holds three replica values and two other entries, so stanzaSize gives 5, and 2 once the
// key is deleted. A replaced value keeps its place and an added one goes last. Values are matched
// case-sensitively, unlike stanza and key names.
TEST_F(StanzaValues, MultiValuedKeysKeepTheirOrder) {
    EXPECT_EQ(replicas(), (Strings{"acl1:7136:10:", "acl2:7136:5:", "acl3:7136:10:x"}));
    EXPECT_EQ(props_.getValue("manager", "replica").str(), "acl1:7136:10:");  // the first one
    EXPECT_EQ(props_.stanzaSize("manager"), 5);  // each value is an entry
    EXPECT_EQ(props_.stanzaSize("no-such-stanza"), 0);

    props_.addValue("manager", "replica", "acl4:7136:10:");
    EXPECT_TRUE(props_.replaceValue("manager", "replica", "acl2:7136:5:", "acl2:7136:1:"));
    EXPECT_TRUE(props_.deleteValue("manager", "replica", "acl1:7136:10:"));
    EXPECT_FALSE(props_.deleteValue("manager", "replica", "ACL3:7136:10:x"));  // values keep their case
    EXPECT_FALSE(props_.replaceValue("manager", "replica", "absent", "x"));
    EXPECT_EQ(replicas(), (Strings{"acl2:7136:1:", "acl3:7136:10:x", "acl4:7136:10:"}));

    props_.setValue("manager", "replica", "only:1:1:");  // set leaves exactly one value
    EXPECT_EQ(replicas(), (Strings{"only:1:1:"}));
    EXPECT_TRUE(props_.deleteEntry("manager", "replica"));
    EXPECT_EQ(replicas(), Strings{});
    EXPECT_FALSE(props_.exists("manager", "replica"));
    EXPECT_EQ(props_.stanzaSize("manager"), 2);
}

// The iterator copies the values when it is built, so deleting the entry afterwards still leaves
// three to read. next() past the end throws, and reset() starts again from the first value.
TEST_F(StanzaValues, IteratorIsASnapshotAndStopsAtTheEnd) {
    ZStanzaValueIterator_6_0 it(props_, "manager", "replica");
    props_.deleteEntry("manager", "replica");
    EXPECT_EQ(it.size(), 3u);
    while (it.hasNext()) it.next();
    EXPECT_THROW(it.next(), ZInvalidParameterException_6_0);
    it.reset();
    EXPECT_EQ(it.next().str(), "acl1:7136:10:");
}

// An absent key and an absent stanza both give an empty value with 0 and throw with 1. The message
// names the key, and name() gives the class name without its version suffix. The last check
// confirms that an existing key is returned normally with 1.
TEST_F(StanzaValues, MissingKeyIsEmptyUnlessRequired) {
    const std::pair<const char*, const char*> missing[] = {{"ssl", "no-such-key"}, {"no-such-stanza", "ssl-keyfile"}};
    for (const auto& [stanza, key] : missing) {
        EXPECT_EQ(props_.getValue(stanza, key, 0).str(), "");
        try {
            props_.getValue(stanza, key, 1);
            ADD_FAILURE() << stanza << "/" << key << " did not throw";
        } catch (const ZPropertiesMissingPropertyException_6_0& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
            EXPECT_STREQ(e.name(), "ZPropertiesMissingPropertyException");
        }
    }
    EXPECT_EQ(props_.getValue("aznapi-configuration", "rv-user-name", 1).str(), "svr-Host");
}

// Each case reloads sample.conf, which clears the flag, and then expects it set only when the
// stored text would change. Setting the same value under other spellings, deleting something
// absent and replacing a value with itself leave it clear. Setting one of several values drops the
// others, so it counts as a change.
TEST_F(StanzaValues, ModifiedOnlyWhenTheTextChanges) {
    using Op = std::function<void(ZStanzaFileProperties_6_0&)>;
    struct Case {
        const char* what;
        Op op;
        bool modifies;
    } cases[] = {
        {"read", [](auto& p) { p.getValue("ssl", "ssl-keyfile"); }, false},
        {"set same value", [](auto& p) { p.setValue("SSL", "SSL-KEYFILE", "/opt/Ravelin/keytabs/server.kdb"); }, false},
        {"set other value", [](auto& p) { p.setValue("ssl", "ssl-keyfile", "x.kdb"); }, true},
        {"set new key", [](auto& p) { p.setValue("ssl", "new", ""); }, true},
        {"set one of several values", [](auto& p) { p.setValue("manager", "replica", "acl1:7136:10:"); }, true},
        {"delete absent key", [](auto& p) { p.deleteEntry("ssl", "absent"); }, false},
        {"delete key", [](auto& p) { p.deleteEntry("ssl", "ssl-keyfile"); }, true},
        {"add value", [](auto& p) { p.addValue("manager", "replica", "acl1:7136:10:"); }, true},
        {"replace with same", [](auto& p) { p.replaceValue("manager", "replica", "acl2:7136:5:", "acl2:7136:5:"); }, false},
        {"delete absent stanza", [](auto& p) { p.deleteStanza("absent"); }, false},
        {"delete stanza", [](auto& p) { p.deleteStanza("manager"); }, true},
    };
    for (const Case& c : cases) {
        props_.load();
        EXPECT_FALSE(props_.isModified());
        c.op(props_);
        EXPECT_EQ(props_.isModified(), c.modifies) << c.what;
    }
    // Storing to another path leaves the flag set because the loaded file still differs. Loading
    // out.conf and storing back to it clears the flag.
    props_.store(path("out.conf").c_str());  // another file: this one still differs from its own
    EXPECT_TRUE(props_.isModified());
    ZStanzaFileProperties_6_0 own;
    own.load(path("out.conf").c_str());
    own.setValue("ssl", "ssl-keyfile", "y.kdb");
    own.store();
    EXPECT_FALSE(own.isModified());
}

}  // namespace

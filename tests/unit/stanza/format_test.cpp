// The file format: what loading and storing keep, where edits land, what is refused.
#include "stanza_test_support.h"
#include "support/file_text.h"

#include <functional>

using stanza_test::fixture;
using stanza_test::StanzaTest;

namespace {

using Edit = std::function<void(ZStanzaFileProperties_6_0&)>;

// Adds nothing to StanzaTest, so each test gets a fresh directory with its key file inside it.
class StanzaFormat : public StanzaTest {};

// Loading and then storing to another path with no edit in between must give back the fixture
// exactly, so spacing, comments and blank lines are all kept as loaded.
TEST_F(StanzaFormat, StoringAnUntouchedFileWritesItBackByteForByte) {
    ZStanzaFileProperties_6_0 props;
    props.load(fixture("sample.conf").c_str());
    props.store(path("copy.conf").c_str());
    EXPECT_EQ(test_support::fileText(path("copy.conf")), test_support::fileText(fixture("sample.conf")));
}

// Each case edits a fresh copy of sample.conf, stores it back to that copy and compares it with a
// hand-written expected fixture, so an edit that touches any other line shows up as a difference.
TEST_F(StanzaFormat, EditsChangeOnlyTheirOwnLines) {
    struct Case {
        const char* expected;
        Edit edit;
    } cases[] = {
        {"sample_port_changed.conf", [](ZStanzaFileProperties_6_0& p) { p.setValue("ssl", "ssl-listening-port", "7200"); }},
        {"sample_edited.conf",
         [](ZStanzaFileProperties_6_0& p) {
             p.setValue("ssl", "ssl-pwd-life", "365");      // tabs around '=' stay
             p.setValue("ssl", "ssl-cert-life", "365");     // new key: after the stanza's last entry
             p.addValue("manager", "replica", "acl4:7136:10:");  // new value: after the key's last one
             p.deleteEntry("manager", "master-port");
             p.setValue("aznapi-configuration", "azn-app-host", "host1");  // was empty
             p.setValue("authentication-mechanisms", "passwd-ldap",         // new stanza: at the end
                        "/opt/Ravelin/lib/libldapauthn.so & -cfgfile [sample.conf]");
         }},
    };
    for (const Case& c : cases) {
        // The copy is needed because store() with no argument writes over the loaded file, which
        // would change the shared fixture for later cases and tests.
        std::string file = copyOf("sample.conf");
        ZStanzaFileProperties_6_0 props;
        props.load(file.c_str());
        c.edit(props);
        props.store();
        EXPECT_EQ(test_support::fileText(file), test_support::fileText(fixture(c.expected))) << c.expected;
    }
}

// getValue returns the text after '=' with surrounding whitespace trimmed. A '#' inside a value is
// value text, not a comment, and a key with an empty value still exists.
TEST_F(StanzaFormat, ValuesAreTrimmedAndKeepEverythingElse) {
    ZStanzaFileProperties_6_0 props;
    props.load(fixture("sample.conf").c_str());
    EXPECT_EQ(props.getValue("ssl", "ssl-v3-timeout").str(), "7200");
    EXPECT_EQ(props.getValue("ssl", "ssl-pwd-life").str(), "183");
    EXPECT_EQ(props.getValue("manager", "master-host").str(), "mgr.example.com");
    EXPECT_EQ(props.getValue("aznapi-configuration", "policy-cache").str(), "# not a comment, part of the value");
    EXPECT_EQ(props.getValue("aznapi-configuration", "azn-app-host").str(), "");
    EXPECT_TRUE(props.exists("aznapi-configuration", "azn-app-host"));
}

// Two headers that differ only in case form one stanza, so each key is found under any spelling.
// Storing keeps every header and key as it was written; only the edited value text changes.
TEST_F(StanzaFormat, NamesAreCaseInsensitiveAndKeepTheirSpelling) {
    ZStanzaFileProperties_6_0 props;
    props.loadFromString("[SSL]\nSSL-Port = 1\n[ssl]\nother = 2\n");
    EXPECT_EQ(props.getValue("ssl", "ssl-port").str(), "1");
    EXPECT_EQ(props.getValue("Ssl", "OTHER").str(), "2");  // one stanza, two sections
    props.setValue("ssl", "ssl-port", "Mixed Case");
    EXPECT_EQ(props.storeToString(), "[SSL]\nSSL-Port = Mixed Case\n[ssl]\nother = 2\n");
    // The merged stanza is listed once, spelled as its first header, and stanzaSize counts the
    // entries of both sections, here 2.
    ASSERT_EQ(props.getStanzaNames().size(), 1u);
    EXPECT_EQ(props.getStanzaNames()[0].str(), "SSL");
    EXPECT_EQ(props.stanzaSize("ssl"), 2);
}

// Each input must round-trip unchanged before its edit, then give the exact expected text. The
// cases pin where text lands: a new stanza after existing text gets a blank line before its
// header, an existing CRLF style is reused for added lines, a missing final newline is added
// before appending, a new key in a repeated stanza goes after the last section's last entry but
// before trailing blank lines, and an empty value is written as "k =" with no trailing space.
TEST_F(StanzaFormat, LineBreaksAndOddShapesSurviveRoundTripAndEdits) {
    struct Case {
        const char* input;
        Edit edit;
        const char* expected;
    } cases[] = {
        {"", [](auto& p) { p.setValue("s", "k", "v"); }, "[s]\nk = v\n"},
        {"#\n", [](auto& p) { p.setValue("s", "k", "v"); }, "#\n\n[s]\nk = v\n"},
        {"[s]\r\nk = v\r\n", [](auto& p) { p.setValue("s", "n", "1"); }, "[s]\r\nk = v\r\nn = 1\r\n"},
        {"[s]\nk = v", [](auto& p) { p.setValue("s", "n", "1"); }, "[s]\nk = v\nn = 1\n"},
        {"[s]\nk = v", [](auto& p) { p.setValue("t", "n", "1"); }, "[s]\nk = v\n\n[t]\nn = 1\n"},
        {"[a]\nx = 1\n# about b\n[b]\ny = 2\n[a]\nz = 3\n\n", [](auto& p) { p.setValue("A", "n", "4"); },
         "[a]\nx = 1\n# about b\n[b]\ny = 2\n[a]\nz = 3\nn = 4\n\n"},
        {"[a]\nx = 1\n[b]\ny = 2\n", [](auto& p) { p.deleteStanza("a"); }, "[b]\ny = 2\n"},
        {"[s]\nk = v\n", [](auto& p) { p.setValue("s", "k", ""); }, "[s]\nk =\n"},
    };
    for (const Case& c : cases) {
        ZStanzaFileProperties_6_0 props;
        props.loadFromString(c.input);
        // The unedited round trip is checked first so a parsing or storing fault is told apart
        // from a fault in the edit.
        EXPECT_EQ(props.storeToString(), c.input);
        c.edit(props);
        EXPECT_EQ(props.storeToString(), c.expected) << "input: " << c.input;
    }
}

TEST_F(StanzaFormat, MalformedTextNamesTheLine) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::size_t line;
    } cases[] = {
        {"key = value\n", 1},               // before any stanza
        {"# c\n\n[s\nk = v\n", 3},          // unterminated header
        {"[s] # note\n", 1},                // nothing may follow a header
        {"[ ]\n", 1},                       // empty name
        {"[s]\nk = v\njust words\n", 3},    // no '='
        {"[s]\n  = v\n", 2},                // no key
        {"[s]\nk = a\0b\n"s, 2},            // NUL byte
    };
    for (const Case& c : cases) {
        ZStanzaFileProperties_6_0 props;
        props.loadFromString("[keep]\nk = v\n");
        try {
            props.loadFromString(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ZPropertiesInvalidDataException_6_0& e) {
            EXPECT_EQ(e.lineNumber(), c.line) << c.text;
        }
        EXPECT_EQ(props.getValue("keep", "k").str(), "v") << "a failed load must leave the values as they were";
    }
}

TEST_F(StanzaFormat, MalformedFileNamesFileAndLine) {
    ZStanzaFileProperties_6_0 props;
    try {
        props.load(fixture("malformed.conf").c_str());
        FAIL() << "malformed file accepted";
    } catch (const ZPropertiesInvalidDataException_6_0& e) {
        EXPECT_EQ(e.lineNumber(), 6u);
        EXPECT_NE(std::string(e.what()).find("malformed.conf"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("line 6"), std::string::npos) << e.what();
    }
}

// Every call must throw ZInvalidParameterException. The cases are null arguments, a last argument
// of 2, an empty stanza name, names that would break the line syntax, values with line breaks or
// with leading and trailing spaces, and store() with no file. Afterwards the text and the modified
// flag must be as they were before.
TEST_F(StanzaFormat, RefusesWhatTheFormatCannotHoldWithoutQuotingTheValue) {
    ZStanzaFileProperties_6_0 props;
    const std::string before = "[s]\nk = v\n";
    props.loadFromString(before);
    const Edit refused[] = {
        [](auto& p) { p.setValue(nullptr, "k", "v"); },
        [](auto& p) { p.setValue("s", nullptr, "v"); },
        [](auto& p) { p.setValue("s", "k", nullptr); },
        [](auto& p) { p.setValue("s", "k", "v", 2); },
        [](auto& p) { p.setValue("", "k", "v"); },
        [](auto& p) { p.setValue("s\n[x]", "k", "v"); },
        [](auto& p) { p.setValue("s", "a=b", "v"); },
        [](auto& p) { p.setValue("s", "#k", "v"); },
        [](auto& p) { p.setValue("s", " k", "v"); },
        [](auto& p) { p.setValue("s", "k", "secret\nk2 = injected"); },
        [](auto& p) { p.setValue("s", "k", " secret "); },
        [](auto& p) { p.addValue("s", "k", "secret\r", 1); },
        [](auto& p) { p.getValue("s", "k", 2); },
        [](auto& p) { p.getValue(nullptr, "k"); },
        [](auto& p) { p.deleteEntry("s", nullptr); },
        [](auto& p) { p.load(nullptr); },
        [](auto& p) { p.store(); },  // loaded from memory: no file yet
    };
    // The index is reported because the lambdas have no names to tell a failing case apart.
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        try {
            refused[i](props);
            ADD_FAILURE() << "case " << i << " accepted";
        } catch (const ZInvalidParameterException_6_0& e) {
            // The refused values contain "secret", so a message that echoed the value would fail
            // this check.
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(props.storeToString(), before);
    EXPECT_FALSE(props.isModified());
}

}  // namespace

/*
 * Tests the status-message catalogue, message formatting, console output and installation-path
 * mapping. The catalogue test walks ox_catalog_entries, requiring strictly increasing codes and
 * texts whose conversions parse, then parses docs/status-codes.md and requires both to match code
 * for code and text for text. Other tests cover the fallback for unknown codes, formatting when
 * the caller's arguments do not fit a message's conversions, which stream each console helper
 * writes to and what it returns, and how rv_get_path rewrites the default prefix. The path test
 * sets the root environment variable for the rest of the process.
 */
#include "adminapi/frame/console.h"
#include "runtime/svc/catalog.h"
#include "runtime/svc/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

TEST(Catalog, IsSortedUniqueAndDocumented) {
    std::size_t n = 0;
    const ox_catalog_entry* all = ox_catalog_entries(&n);
    ASSERT_GT(n, 0u);
    std::map<std::uint32_t, std::string> catalogue;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            // Strictly less-than proves, in one pass, that the codes are both sorted and free of
            // duplicates.
            EXPECT_LT(all[i - 1].code, all[i].code) << std::hex << all[i].code;
        }
        // "?" is what ox_format_conversions gives for conversions it cannot handle, such as %n and
        // %*d below.
        EXPECT_NE(ox_format_conversions(all[i].text), "?") << std::hex << all[i].code;
        catalogue[all[i].code] = all[i].text;
    }
    // docs/status-codes.md lists exactly the catalogue's codes, each with the catalogue's text:
    // "| 0x<code> | <R or blank> | <text> | <where> |".
    std::ifstream doc(std::string(OXADMIN_TEST_DATA) + "/../../docs/status-codes.md");
    ASSERT_TRUE(doc.good());
    std::map<std::uint32_t, std::string> documented;
    for (std::string line; std::getline(doc, line);) {
        if (line.rfind("| 0x", 0) != 0) continue;
        // The text is the third column: find the first " | ", find the next one after it, and
        // start 3 characters past that. For "| 0x15E3A003 | R | Some text | where |" the column
        // holds "Some text".
        const std::size_t textAt = line.find(" | ", line.find(" | ") + 3) + 3;
        const std::string text = line.substr(textAt, line.find(" | ", textAt) - textAt);
        // Characters 4 to 11 are the eight hex digits that follow "| 0x".
        documented[static_cast<std::uint32_t>(std::stoul(line.substr(4, 8), nullptr, 16))] = text;
    }
    for (const auto& [code, text] : catalogue) {
        const auto it = documented.find(code);
        if (it == documented.end())
            ADD_FAILURE() << std::hex << code << " is not in docs/status-codes.md";
        else
            EXPECT_EQ(it->second, text) << std::hex << code;
    }
    // Checking in this direction as well catches documented codes that are no longer in the
    // catalogue.
    for (const auto& entry : documented)
        EXPECT_TRUE(catalogue.count(entry.first)) << std::hex << entry.first << " is documented but not catalogued";
}

TEST(Catalog, UnknownCodeShowsTheCode) {
    // An uncatalogued code falls back to a message that quotes it in upper-case hex.
    EXPECT_EQ(ox_i18n_msg_utf8(0xDEADBEEFu), "Unknown status code 0xDEADBEEF.");
    EXPECT_EQ(ox_i18n_msg_utf8(0x1005B38Au), "An argument is missing or is not valid.");
}

TEST(Catalog, FormatsOnlyWhenTheArgumentsMatch) {
    // The signature "%s%lx" matches the message, so the arguments are substituted into it.
    EXPECT_EQ(ox_i18n_format(0x15E3A03Du, "%s%lx", "CKLKM_setfipson()", 0x2aUL),
              "The key management call CKLKM_setfipson() failed with code 0x2a.");
    // A caller that passes the wrong arguments gets the text and its arguments, never a crash.
    EXPECT_EQ(ox_i18n_format(0x15E3A03Du, "%d", 5), "The key management call %s failed with code 0x%lx. (5)");
    EXPECT_EQ(rv_sprintf_utf8(0x15E3A033u, "/keys/a.kdb"), "The key database or stash file /keys/a.kdb does not exist.");
    // Each case maps a format to one letter per argument-taking conversion. "%%" adds none, and
    // flags, width and precision do not change the letter.
    struct Case { const char* fmt; const char* sig; } cases[] = {
        {"plain", ""}, {"%s and %lx", "sl"}, {"100%% %5.2f %-3d %zu %p", "dizp"}, {"%n", "?"}, {"%*d", "?"},
        {"%08x", "i"}, {"%llu", "L"},
    };
    for (const auto& c : cases) EXPECT_EQ(ox_format_conversions(c.fmt), c.sig) << c.fmt;
}

// showMsg writes to stdout and returns 0. showErrorMsg writes to stderr, adds a lower-case hex
// "Message ID" line and returns 1. showWarningMsg writes to stderr and returns 0.
TEST(Console, MessagesGoToTheirStreams) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(showMsg(0x15E3A0A3u), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FIPS mode is not set in the client configuration; it is off.\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(showErrorMsg(0x15E3A03Du, " CKLKM_setfipson()", 7L), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The key management call  CKLKM_setfipson() failed with code 0x7.\nMessage ID: 0x15e3a03d\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(showWarningMsg(0x15E3A003u, "rv.conf"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The configuration file rv.conf could not be opened.\n");
    EXPECT_EQ(mapRC(3, 0x15E3A03Du), 0x15E3A03Du);
}

// Only the exact prefix, or a path below it, is rewritten, and the root's trailing slash is not
// doubled. A longer name that shares the prefix and unrelated paths pass through unchanged, and
// null gives an empty string.
TEST(Paths, PrefixMapsToTheInstallationRoot) {
    setenv("RAVELIN_ROOT", "/tmp/ravelin-root/", 1);
    EXPECT_EQ(rv_get_path("/opt/Ravelin/etc/rv.conf"), "/tmp/ravelin-root/etc/rv.conf");
    EXPECT_EQ(rv_get_path("/opt/Ravelin"), "/tmp/ravelin-root");
    EXPECT_EQ(rv_get_path("/opt/RavelinX/a"), "/opt/RavelinX/a");
    EXPECT_EQ(rv_get_path("/etc/hosts"), "/etc/hosts");
    EXPECT_EQ(rv_get_path(nullptr), "");
}

}  // namespace

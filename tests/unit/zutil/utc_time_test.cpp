// Times as the server and its tools show them: UTC, whatever the local zone.
#include "runtime/zutil/utc_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

TEST(UtcTime, IsTheSameInEveryZone) {
    const char* before = std::getenv("TZ");
    // Copied because setenv may change the text getenv's pointer refers to; restored at the end.
    const std::optional<std::string> old = before ? std::optional<std::string>(before) : std::nullopt;
    struct Case {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1769903999, "2026-01-31T23:59:59Z"},
        {4102444800, "2100-01-01T00:00:00Z"},
    };
    // A plain UTC zone, a half-hour offset and a zone with daylight-saving rules; the text must
    // not change with any of them.
    for (const char* zone : {"UTC0", "XST-9:30", "YST5YDT,M3.2.0,M11.1.0"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        // The last case lies beyond 2^31 seconds, so it also shows that utcTime keeps times past
        // the 32-bit range.
        for (const Case& c : cases) EXPECT_EQ(oxrt::utcTime(c.seconds), c.text) << zone;
    }
    if (old) ::setenv("TZ", old->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

}  // namespace

/*
 * Tests the date and time-of-day parsing and formatting of EKBToken, which depend on the process
 * time zone. The TimeZone guard sets TZ for one test and afterwards restores the earlier value, or
 * removes it if there was none. asAbsoluteDate reads YYYY-MM-DD-HH:MM:SS as local time.
 * asTimeOfDay reads a day list, an optional HHMM-HHMM range and an optional utc or local zone into
 * a day bit mask, start and end seconds after midnight, and a reference flag. Failed parses set
 * every output to 0.
 */
#include <oxadmin/cmdline_token.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Sets TZ for one test and restores it.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        // tzset makes the C library reload the zone from TZ, so the change takes effect for the
        // time conversions.
        tzset();
    }
    ~TimeZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        // tzset again so that later tests see the restored zone.
        tzset();
    }

private:
    std::optional<std::string> old_;
};

struct DateCase {
    const char* text;
    int result;
    unsigned int value;
};

TEST(AbsoluteDate, ReadsLocalTimeInRange) {
    TimeZone utc("UTC0");
    const std::string huge(100000, '9');
    const DateCase cases[] = {
        {"1970-01-01-00:00:00", 1, 0},
        {"2000-01-01-00:00:00", 1, 946684800},
        {"2035-12-31-23:59:59", 1, 2082758399},
        {"2024-02-29-12:00:00", 1, 1709208000},
        {"1969-12-31-23:59:59", 0, 0},
        {"2036-01-01-00:00:00", 0, 0},
        {"2021-02-30-00:00:00", 0, 0},  // no such day
        {"2000-13-01-00:00:00", 0, 0},
        {"2000-01-01-24:00:00", 0, 0},
        {"2000-01-01-00:00:00x", 0, 0},
        {"2000-01-01", 0, 0},
        {"", 0, 0},
        {huge.c_str(), 0, 0},
    };
    for (const auto& c : cases) {
        unsigned int out = 77;
        EXPECT_EQ(EKBToken(c.text).asAbsoluteDate(out), c.result) << std::string(c.text).substr(0, 30);
        EXPECT_EQ(out, c.value) << std::string(c.text).substr(0, 30);
    }
}

TEST(AbsoluteDate, RefusesTimesBeforeTheEpochEastOfGreenwich) {
    // One hour east of UTC, 00:30 local is before the epoch and is refused, while 01:00 local is
    // exactly 0.
    TimeZone cet("CET-1");
    unsigned int out = 77;
    EXPECT_FALSE(EKBToken("1970-01-01-00:30:00").asAbsoluteDate(out));
    EXPECT_EQ(out, 0u);
    EXPECT_TRUE(EKBToken("1970-01-01-01:00:00").asAbsoluteDate(out));
    EXPECT_EQ(out, 0u);
}

TEST(AbsoluteDate, FormatRoundTripsAcrossDaylightSaving) {
    // Central European time with summer time from the last Sunday of March to the last Sunday of
    // October at 03:00, so one date lies in summer and one in winter.
    TimeZone cet("CET-1CEST,M3.5.0,M10.5.0/3");
    for (const char* text : {"2023-07-01-12:00:00", "2023-12-01-08:15:30"}) {
        unsigned int t = 0;
        ASSERT_TRUE(EKBToken(text).asAbsoluteDate(t)) << text;
        EXPECT_EQ(EKBToken::formatAbsoluteDate(t).str(), text);
    }
    unsigned int summer = 0;
    ASSERT_TRUE(EKBToken("2023-07-01-12:00:00").asAbsoluteDate(summer));
    EXPECT_EQ(summer, 1688205600u);  // 10:00 UTC
}

struct TimeOfDayCase {
    std::string text;
    int result;
    unsigned int days, start, end, reference;
};

TEST(TimeOfDay, ReadsDaysTimeAndZone) {
    // Parts and day words one byte over maxPartBytes or maxWordBytes must be refused.
    const std::string longPart(EKBToken::maxPartBytes + 1, 'x');
    const std::string longZone = "mon:anytime:" + std::string(EKBToken::maxPartBytes + 1, 'u');
    const std::string longDay = "mon," + std::string(EKBToken::maxWordBytes + 1, 'm');
    const TimeOfDayCase cases[] = {
        {"mon,wed:0800-1700:utc", 1, 0xA, 28800, 61200, 1},
        {"weekday", 1, 62, 0, 0, 0},
        {"ANYDAY:anytime:Local", 1, 0, 0, 0, 0},
        {"sun,SAT:0000-2359", 1, 0x41, 0, 86340, 0},
        {"sun mon tue wed thu fri sat", 1, 0x7F, 0, 0, 0},
        {"mon:", 1, 2, 0, 0, 0},
        {"mon:0900-0900:", 1, 2, 32400, 32400, 0},
        {"mon::0900-1000", 1, 2, 32400, 36000, 0},
        {"mon:anytime:utc trailing", 1, 2, 0, 0, 1},
        {"mon:1700-0800", 0, 0, 0, 0, 0},
        {"mon:800-1700", 0, 0, 0, 0, 0},
        {"mon:2400-2500", 0, 0, 0, 0, 0},
        {"mon:0860-0900", 0, 0, 0, 0, 0},
        {"mon:0800+1700", 0, 0, 0, 0, 0},
        {"mon:08a0-1700", 0, 0, 0, 0, 0},
        {"mon:0800-1700:gmt", 0, 0, 0, 0, 0},
        {":0800-1700", 0, 0, 0, 0, 0},
        {"mon,xyz", 0, 0, 0, 0, 0},
        {",", 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0},
        {longPart, 0, 0, 0, 0, 0},
        {longZone, 0, 0, 0, 0, 0},
        {longDay, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        unsigned int days = 9, start = 9, end = 9, reference = 9;
        const std::string label = c.text.substr(0, 30);
        EXPECT_EQ(EKBToken(c.text.c_str()).asTimeOfDay(days, start, end, reference), c.result) << label;
        EXPECT_EQ(days, c.days) << label;
        EXPECT_EQ(start, c.start) << label;
        EXPECT_EQ(end, c.end) << label;
        EXPECT_EQ(reference, c.reference) << label;
    }
}

TEST(TimeOfDay, FormatAndReadBack) {
    struct Case {
        unsigned int days, start, end, reference;
        const char* text;
    } cases[] = {
        {0x22, 9 * 3600, 17 * 3600 + 30 * 60, 1, "mon, fri:0900-1730:utc"},
        {0, 0, 0, 0, "anyday:anytime:local"},
        {62, 0, 3600, 0, "weekday:0000-0100:local"},
        {0x7F, 60, 120, 0, "sun, mon, tue, wed, thu, fri, sat:0001-0002:local"},
    };
    for (const auto& c : cases) {
        ZUTF8String_6_0 text = EKBToken::formatTimeOfDay(c.days, c.start, c.end, c.reference);
        EXPECT_EQ(text.str(), c.text);
        unsigned int days = 0, start = 0, end = 0, reference = 0;
        ASSERT_TRUE(EKBToken(text).asTimeOfDay(days, start, end, reference)) << c.text;
        EXPECT_EQ(days, c.days);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(reference, c.reference);
    }
    // A reference of 7, neither 0 nor 1, gives an empty zone part.
    EXPECT_EQ(EKBToken::formatTimeOfDay(2, 0, 0, 7).str(), "mon:anytime:");
}

}  // namespace

// EKBToken: absolute dates and time-of-day access.
#include <oxadmin/cmdline_token.h>

#include "cmdline/text_scan.h"

#include <cstdint>
#include <ctime>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr const char* kDateFormat = "%Y-%m-%d-%H:%M:%S";
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2035;  // the last whole year a signed 32-bit time holds

constexpr const char* kAnyDay = "anyday";
constexpr const char* kWeekday = "weekday";
constexpr const char* kAnyTime = "anytime";
constexpr const char* kZoneNames[] = {"local", "utc"};  // indexed by reference
constexpr std::size_t kDayWordsRead = 7;

// The fields of "days:time:zone" as "%[^:]%[:]%[^:]%[:]%s" reads them: day part, colons, time
// part, colons, zone (the first non-blank run). count is how many were found (1 to 5). Fails when
// the day part is empty or a field is longer than the data model allows.
struct TimeOfDayFields {
    std::string_view field[5];
    int count = 0;
};

bool splitTimeOfDay(std::string_view text, TimeOfDayFields& f) {
    std::size_t i = 0;
    auto take = [&](auto belongs) {
        std::size_t start = i;
        while (i < text.size() && belongs(text[i])) ++i;
        return text.substr(start, i - start);
    };
    auto colon = [](char c) { return c == ':'; };
    auto notColon = [](char c) { return c != ':'; };
    f.field[0] = take(notColon);
    if (f.field[0].empty()) return false;
    f.count = 1;
    if (!(f.field[1] = take(colon)).empty()) f.count = 2;
    if (f.count == 2 && !(f.field[2] = take(notColon)).empty()) f.count = 3;
    if (f.count == 3 && !(f.field[3] = take(colon)).empty()) f.count = 4;
    if (f.count == 4) {
        while (i < text.size() && oxcmd::isBlank(text[i])) ++i;
        if (!(f.field[4] = take([](char c) { return !oxcmd::isBlank(c); })).empty()) f.count = 5;
    }
    for (int k = 0; k < f.count; ++k)
        if (f.field[k].size() > EKBToken::maxPartBytes) return false;
    return true;
}

// "hhmm" with hours 0..23 and minutes 0..59, as seconds after midnight.
bool readHhmm(std::string_view text, unsigned int& seconds) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    unsigned int hours = static_cast<unsigned int>((text[0] - '0') * 10 + (text[1] - '0'));
    unsigned int minutes = static_cast<unsigned int>((text[2] - '0') * 10 + (text[3] - '0'));
    if (hours > 23 || minutes > 59) return false;
    seconds = hours * 3600 + minutes * 60;
    return true;
}

bool readDays(std::string_view text, unsigned int& days) {
    if (text == kAnyDay) {
        days = 0;
        return true;
    }
    if (text == kWeekday) {
        days = EKBToken::daysWeekday;
        return true;
    }
    return oxcmd::wordsToMask(text, EKBToken::dayStrings, EKBToken::dayMasks, std::size(EKBToken::dayStrings),
                              kDayWordsRead, EKBToken::maxWordBytes, days);
}

// "anytime" or "hhmm-hhmm" with the start not after the end.
bool readTimeRange(std::string_view text, unsigned int& start, unsigned int& end) {
    if (text == kAnyTime) {
        start = end = 0;
        return true;
    }
    return text.size() == 9 && text[4] == '-' && readHhmm(text.substr(0, 4), start) &&
           readHhmm(text.substr(5, 4), end) && start <= end;
}

bool readZone(std::string_view text, unsigned int& reference) {
    int i = oxcmd::findWord(text, kZoneNames, std::size(kZoneNames));
    if (i < 0) return false;
    reference = static_cast<unsigned int>(i);
    return true;
}

}  // namespace

int EKBToken::asAbsoluteDate(unsigned int& out) const {
    out = 0;
    std::tm asked{};
    const char* rest = strptime(text_.c_str(), kDateFormat, &asked);
    if (!rest || *rest) return 0;
    if (asked.tm_year + 1900 < kFirstYear || asked.tm_year + 1900 > kLastYear) return 0;
    std::tm local = asked;
    local.tm_isdst = -1;  // the system's rules decide
    std::time_t t = std::mktime(&local);
    // mktime moves a day that does not exist (February 30) into the next month: refuse it. A time
    // before the epoch (early on 1 January 1970 east of Greenwich) has no unsigned value.
    if (t < 0 || t > static_cast<std::time_t>(UINT32_MAX)) return 0;
    if (local.tm_year != asked.tm_year || local.tm_mon != asked.tm_mon || local.tm_mday != asked.tm_mday) return 0;
    out = static_cast<unsigned int>(t);
    return 1;
}

ZUTF8String_6_0 EKBToken::formatAbsoluteDate(unsigned int seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    char text[64];
    if (!localtime_r(&t, &tm) || std::strftime(text, sizeof text, kDateFormat, &tm) == 0) return ZUTF8String_6_0();
    return text;
}

int EKBToken::asTimeOfDay(unsigned int& days, unsigned int& start, unsigned int& end, unsigned int& reference) const {
    days = start = end = reference = 0;
    TimeOfDayFields f;
    unsigned int d = 0, s = 0, e = 0, r = 0;
    if (!splitTimeOfDay(lower_.c_str(), f) || !readDays(f.field[0], d)) return 0;
    if (f.count >= 3 && !readTimeRange(f.field[2], s, e)) return 0;
    if (f.count == 5 && !readZone(f.field[4], r)) return 0;
    days = d;
    start = s;
    end = e;
    reference = r;
    return 1;
}

ZUTF8String_6_0 EKBToken::formatTimeOfDay(unsigned int days, unsigned int start, unsigned int end,
                                          unsigned int reference) {
    std::string out = days == 0             ? kAnyDay
                      : days == daysWeekday ? kWeekday
                                            : oxcmd::maskToWords(days, dayStrings, dayMasks, std::size(dayStrings));
    out += ':';
    if (start == 0 && end == 0)
        out += kAnyTime;
    else
        out += oxcmd::printfText("%02u%02u-%02u%02u", start / 3600, start % 3600 / 60, end / 3600, end % 3600 / 60);
    out += ':';
    if (reference < std::size(kZoneNames)) out += kZoneNames[reference];
    return out;
}

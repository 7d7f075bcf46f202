// EKBToken: one token of a command line, with the conversions administration commands need
// between what a user types and the values of the administration API.
//
// Conversions from text test the token's own text. Each returns 1 on success and 0 otherwise;
// on failure every out-argument is 0. Nothing throws, and any text is safe: a word of an audit
// level or day list longer than maxWordBytes, or a field of a time-of-day text longer than
// maxPartBytes, is refused (0).
//
// Conversions to text are static and return the text by value (no ownership to track).
#ifndef OXADMIN_CMDLINE_TOKEN_H
#define OXADMIN_CMDLINE_TOKEN_H

#include <oxadmin/export.h>
#include <oxadmin/zutil.h>

#include <cstddef>

class OXADMIN_EXPORT EKBToken : public ZObject_6_0 {
public:
    // Limits of the data model: longer words and fields are refused.
    static constexpr std::size_t maxWordBytes = 79;
    static constexpr std::size_t maxPartBytes = 255;

    // Special values.
    static constexpr unsigned int auditAll = 15;
    static constexpr unsigned int daysWeekday = 0x3E;  // Monday to Friday
    static constexpr unsigned int ipAuthForbidden = 1000;
    static constexpr unsigned int zoneLocal = 0;
    static constexpr unsigned int zoneUtc = 1;

    // Word tables, in display order.
    static const char* const boolStrings[8];
    static const int boolValues[8];
    static const char* const auditStrings[4];
    static const unsigned int auditMasks[4];
    static const char* const dayStrings[7];
    static const unsigned int dayMasks[7];

    EKBToken() = default;
    EKBToken(const char* text);  // NULL gives the empty token
    EKBToken(const char* text, std::size_t bytes);
    explicit EKBToken(const ZUTF8String_6_0& text);
    EKBToken(const EKBToken&) = default;
    EKBToken& operator=(const EKBToken&) = default;
    ~EKBToken() override;

    const ZUTF8String_6_0& getText() const { return text_; }   // as written
    const ZUTF8String_6_0& getLower() const { return lower_; } // lower-cased copy

    unsigned long hash() const override;                     // of the lower-cased copy
    int compare(const ZObject_6_0& other) const override;    // lower-cased copies, byte order
    ZObject_6_0* clone() const override;

    // --- From text -------------------------------------------------------------------------
    // Exactly the keyword, case-sensitive.
    int asUnset() const;
    int asDisable() const;
    int asUnlimited() const;
    int asDisplace() const;
    // 1 when word begins with the token's lower-cased text ("cr" matches "create").
    int partialMatch(const char* word) const;
    // The leading decimal digits as a number, 0 when there are none; saturates at 4294967295.
    unsigned int asUnsigned32() const;
    // Decimal digits only, at most 4294967295.
    int asUnsignedInt(unsigned int& out) const;
    // "n" or "n-m" (blanks around the dash allowed), each 1..65535, m >= n.
    int asPortRange() const;
    // "d-h:m:s", d 0..999, h 0..23, m and s 0..59; out in seconds.
    int asRelativeTime(unsigned int& out) const;
    // "YYYY-MM-DD-hh:mm:ss" in local time, year 1970..2035, a real calendar date, not before
    // the epoch; out in seconds since the epoch.
    int asAbsoluteDate(unsigned int& out) const;
    // A word of boolStrings, any case.
    int asBool(int& out) const;
    // "none" 0, "integrity" 1, "privacy" 2, any case.
    int asQOP(unsigned int& out) const;
    // "none", "all", or up to four auditStrings words separated by blanks or commas (any case;
    // later words are not read); out is the OR of their masks.
    int asAuditLevel(unsigned int& out) const;
    // days[:time[:zone]]: days "anyday", "weekday" or up to seven dayStrings words separated by
    // commas or blanks; time "anytime" or "hhmm-hhmm" (start not after end), in seconds after
    // midnight; zone "local" (0) or "utc" (1). Any case.
    int asTimeOfDay(unsigned int& days, unsigned int& start, unsigned int& end, unsigned int& reference) const;

    // --- To text ---------------------------------------------------------------------------
    static ZUTF8String_6_0 formatUnset();
    static ZUTF8String_6_0 formatDisable();
    static ZUTF8String_6_0 formatUnlimited();
    static ZUTF8String_6_0 formatDisplace();
    static ZUTF8String_6_0 formatUnsignedInt(unsigned int n);
    // "d-h:m:s".
    static ZUTF8String_6_0 formatRelativeTime(unsigned int seconds);
    // Local time as "YYYY-MM-DD-hh:mm:ss".
    static ZUTF8String_6_0 formatAbsoluteDate(unsigned int seconds);
    // The catalogue's yes / no.
    static ZUTF8String_6_0 formatBool(int b);
    // "none", "integrity", "privacy", else "programming error".
    static ZUTF8String_6_0 formatQOP(unsigned int qop);
    // "none", "all", or the auditStrings names of the set bits joined by ", ".
    static ZUTF8String_6_0 formatAuditLevel(unsigned int mask);
    // The form asTimeOfDay reads, e.g. "mon, fri:0900-1730:utc".
    static ZUTF8String_6_0 formatTimeOfDay(unsigned int days, unsigned int start, unsigned int end,
                                           unsigned int reference);
    // The level in decimal.
    static ZUTF8String_6_0 formatIPAuth(unsigned int level);
    // "network    netmask    level" with both addresses given in network byte order (as in
    // in_addr.s_addr); level 1000 is written "Forbidden".
    static ZUTF8String_6_0 formatIPAuth(unsigned int network, unsigned int netmask, unsigned int level);
    // The two-line display block of one IP authentication entry, labels from the catalogue.
    static ZUTF8String_6_0 formatIPAuth(const ZUTF8String_6_0& network, const ZUTF8String_6_0& netmask,
                                        unsigned int level, int forbidden);

private:
    ZUTF8String_6_0 text_;
    ZUTF8String_6_0 lower_;
};

#endif

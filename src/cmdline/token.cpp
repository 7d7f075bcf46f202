// EKBToken: construction, identity, the word tables and the keyword tests.
#include <oxadmin/cmdline_token.h>

#include <string_view>

const char* const EKBToken::boolStrings[8] = {"true", "false", "yes", "no", "1", "0", "on", "off"};
// Parallel to boolStrings: every even index is a true word, so each true/false pair sits side by
// side.
const int EKBToken::boolValues[8] = {1, 0, 1, 0, 1, 0, 1, 0};
const char* const EKBToken::auditStrings[4] = {"permit", "deny", "error", "admin"};
// One bit per name, so maskToWords can name each bit of an OR of these.
const unsigned int EKBToken::auditMasks[4] = {0x1, 0x2, 0x4, 0x8};
const char* const EKBToken::dayStrings[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
const unsigned int EKBToken::dayMasks[7] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40};

namespace {

constexpr const char* kUnset = "unset";
constexpr const char* kDisable = "disable";
constexpr const char* kUnlimited = "unlimited";
constexpr const char* kDisplace = "displace";

}  // namespace

EKBToken::EKBToken(const char* text) : EKBToken(ZUTF8String_6_0(text)) {}
EKBToken::EKBToken(const char* text, std::size_t bytes) : EKBToken(ZUTF8String_6_0(text, bytes)) {}
EKBToken::EKBToken(const ZUTF8String_6_0& text) : text_(text), lower_(text.toLower()) {}
EKBToken::~EKBToken() = default;

// Hash and compare both use the lowercased text, so "Ldap" and "ldap" compare equal and hash
// alike.
unsigned long EKBToken::hash() const { return lower_.hash(); }

int EKBToken::compare(const ZObject_6_0& other) const {
    if (auto* token = dynamic_cast<const EKBToken*>(&other)) return lower_.compare(token->lower_);
    return ZObject_6_0::compare(other);
}

ZObject_6_0* EKBToken::clone() const { return new EKBToken(*this); }

// These tests match text_ exactly and case-sensitively, unlike compare: "Unset" is not unset.
int EKBToken::asUnset() const { return text_.str() == kUnset; }
int EKBToken::asDisable() const { return text_.str() == kDisable; }
int EKBToken::asUnlimited() const { return text_.str() == kUnlimited; }
int EKBToken::asDisplace() const { return text_.str() == kDisplace; }

ZUTF8String_6_0 EKBToken::formatUnset() { return kUnset; }
ZUTF8String_6_0 EKBToken::formatDisable() { return kDisable; }
ZUTF8String_6_0 EKBToken::formatUnlimited() { return kUnlimited; }
ZUTF8String_6_0 EKBToken::formatDisplace() { return kDisplace; }

int EKBToken::partialMatch(const char* word) const {
    // True when the token's lowercase text is a prefix of word, which is not lowercased. A null
    // word gives 0, and an empty token matches any non-null word.
    return word && std::string_view(word).starts_with(lower_.str());
}

// The IP-entry routines the POP network functions share: zero tests on the caller's texts, the
// format check of a parsed network and mask, and search, add and remove on the record's text
// table; and the copies of a table's network entries the readers hand to callers. Decisions are
// traced on the calling operation's sub-component.
#pragma once

#include "adminapi/frame/api_call.h"
#include "runtime/names/rvobject.h"
#include "runtime/net/address.h"
#include "wire/pop_record.h"

#include <cstddef>
#include <cstdint>

namespace oxpop {

// Zero tests on text forms (an empty text is zero): "only 0 and ." and "only 0 and :".
bool isIPv4Zero(const char* text);
bool isIPv6Zero(const char* text);
// Both texts zero in the same family's sense.
bool bothZero(const char* network, const char* netmask);
// Either text zero (meaningful once bothZero has been ruled out).
bool oneZero(const char* network, const char* netmask);

// Both parsed and of one family; otherwise traces why and returns false.
bool validFormats(const OxApiCall& call, const OXAddress& network, const OXAddress& netmask);

// Entries of table in the record, entry 0 included: the stored count, bounded by the values
// present so that a malformed count reads nothing past them.
std::size_t entryCount(const RVObject& record, const char* scope, const IpTable& table);

// The index (1 or more) of the text-table entry that forms the same network, or 0 when none does.
std::size_t findNetwork(const OxApiCall& call, const RVObject& record, const char* scope, const OXNetwork& network);
// Appends an entry: the masked network address as text, the netmask as the caller gave it.
void addNetwork(const OxApiCall& call, RVObject& record, const char* scope, const OXNetwork& network,
                const char* netmask, std::uint32_t level);
// Deletes entry index (1 or more) of the text table.
void removeNetwork(const OxApiCall& call, RVObject& record, const char* scope, std::size_t index);

// Caller-owned copies of the network entries (1 to count - 1) of the text table: *count of them,
// the arrays NULL when there are none. false (nothing returned) when out of memory.
bool copyTextEntries(const RVObject& record, const char* scope, unsigned int* count, char*** networks, char*** netmasks,
                     unsigned int** levels);
// The same for the IPv4 table, addresses and masks as 32-bit values.
bool copyIPv4Entries(const RVObject& record, const char* scope, unsigned int* count, unsigned int** networks,
                     unsigned int** netmasks, unsigned int** levels);

}  // namespace oxpop

/*
 * Shared helpers for the POP network operations, working on one record under a scope name. The
 * record holds its network table as parallel multi-valued fields (network, netmask, level) plus a
 * stored count, and entry 0 stands apart from the networks. The text tests classify caller input.
 * findNetwork, addNetwork and removeNetwork edit the text table in place and leave writing it back
 * to their callers. The copy routines size their output with entryCount and build it in an Entries
 * holder, which frees partial results on any early return and gives up ownership only through
 * handOver.
 */
#include "adminapi/authz/pop_ipauth.h"

#include "adminapi/authz/pop_call.h"
#include "adminapi/frame/memory.h"

#include <oxadmin/oxadmin.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace oxpop {

namespace {

bool onlyOf(const char* text, const char* allowed) { return std::strspn(text, allowed) == std::strlen(text); }

// Traces the reason on the call and yields false, so a check can refuse in one return statement.
bool refuse(const OxApiCall& call, const char* reason) {
    OX_TRACE_CALL(call, "%s\n", reason);
    return false;
}

OXAddress addressAt(const RVObject& record, const char* scope, const char* name, std::size_t index) {
    return OXAddress(record.getStringValue(name, index, scope).getChars());
}

// A caller-owned array of n values, each set to T{}; NULL when out of memory.
template <class T>
T* newArray(std::size_t n) {
    // Filling with T{} makes pointer slots null and integer slots 0, so a text array filled only
    // part way can still be freed slot by slot.
    auto* array = static_cast<T*>(soxadmin_memory::new2(n * sizeof(T), OX_CLASS_PLAIN));
    if (array) std::fill_n(array, n, T{});
    return array;
}

void freeTexts(char** array, std::size_t n) {
    for (std::size_t i = 0; array && i < n; ++i) oxadmin_free(array[i]);
    oxadmin_free(array);
}

// Three parallel arrays of the network entries, handed over only when all were made.
template <class Text>
struct Entries {
    // Each array is allocated on its own; made() reports whether all three succeeded, and the
    // destructor frees whichever did.
    explicit Entries(std::size_t n)
        : size(n), networks(newArray<Text>(n)), netmasks(newArray<Text>(n)), levels(newArray<unsigned int>(n)) {}
    ~Entries() {
        // A text array owns one string per slot, and those are freed before the array; the IPv4
        // instance holds plain integers.
        if constexpr (std::is_pointer_v<Text>) {
            freeTexts(networks, size);
            freeTexts(netmasks, size);
        } else {
            oxadmin_free(networks);
            oxadmin_free(netmasks);
        }
        oxadmin_free(levels);
    }
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;

    bool made() const { return networks && netmasks && levels; }
    // Moves the arrays to the caller and nulls the members, so the destructor then frees nothing;
    // the size is narrowed to unsigned int for the count.
    void handOver(unsigned int* count, Text** nw, Text** nm, unsigned int** lv) {
        *count = static_cast<unsigned int>(size);
        *nw = std::exchange(networks, nullptr);
        *nm = std::exchange(netmasks, nullptr);
        *lv = std::exchange(levels, nullptr);
    }

    // The length of all three arrays, and the count handOver reports.
    std::size_t size;
    Text* networks;
    Text* netmasks;
    unsigned int* levels;
};

// Copies the value into a new string of its stored length; copyTextEntries treats a null result as
// out of memory.
char* copyText(const RVObject& record, const char* scope, const char* name, std::size_t index) {
    const ZUTF8String_6_0 text = record.getStringValue(name, index, scope);
    return oxNewString(text.getChars(), text.length());
}

}  // namespace

bool isIPv4Zero(const char* text) { return onlyOf(text, "0."); }
bool isIPv6Zero(const char* text) { return onlyOf(text, "0:"); }

bool bothZero(const char* network, const char* netmask) {
    return (isIPv4Zero(network) && isIPv4Zero(netmask)) || (isIPv6Zero(network) && isIPv6Zero(netmask));
}

bool oneZero(const char* network, const char* netmask) {
    return isIPv4Zero(network) || isIPv6Zero(network) || isIPv4Zero(netmask) || isIPv6Zero(netmask);
}

// The checks run network, then netmask, then family, so only the first problem is traced.
bool validFormats(const OxApiCall& call, const OXAddress& network, const OXAddress& netmask) {
    if (!network.valid()) return refuse(call, "network IP entered is not in a valid format");
    if (!netmask.valid()) return refuse(call, "netmask IP entered is not in a valid format");
    if (network.family() == OXAddress::kIPv6 && netmask.family() == OXAddress::kIPv4)
        return refuse(call, "network IP entered is IPv6 but netmask IP entered is IPv4 format ");
    if (network.family() == OXAddress::kIPv4 && netmask.family() == OXAddress::kIPv6)
        return refuse(call, "network IP entered is IPv4 but netmask IP entered is IPv6 format ");
    return true;
}

// Example: a stored count of 5 with only 4 netmask values gives 4, so reads stop at index 3.
std::size_t entryCount(const RVObject& record, const char* scope, const IpTable& table) {
    return std::min({static_cast<std::size_t>(record.integerValue(table.count, 0, scope)),
                     record.length(table.network, scope), record.length(table.netmask, scope),
                     record.length(table.level, scope)});
}

std::size_t findNetwork(const OxApiCall& call, const RVObject& record, const char* scope, const OXNetwork& network) {
    const std::size_t n = entryCount(record, scope, kTextTable);
    // Starts at 1 because entry 0 stands for every other network. Each stored pair is parsed again
    // and compared with isSameNetwork, and the first match wins.
    for (std::size_t i = 1; i < n; ++i) {
        const OXNetwork entry(addressAt(record, scope, kTextTable.network, i),
                              addressAt(record, scope, kTextTable.netmask, i));
        if (entry.isSameNetwork(network)) {
            OX_TRACE_CALL(call, "requested network is found in existing POP \n");
            return i;
        }
    }
    OX_TRACE_CALL(call, "requested network is NOT found in existing POP \n");
    return 0;
}

void addNetwork(const OxApiCall& call, RVObject& record, const char* scope, const OXNetwork& network,
                const char* netmask, std::uint32_t level) {
    // The count is read before the appends and rewritten as count + 1, so it stays in step with
    // the three values added.
    const std::uint32_t count = record.integerValue(kTextTable.count, 0, scope);
    const std::string masked = network.maskedAddress().text();
    record.addStringValue(kTextTable.network, masked.c_str(), scope);
    record.addStringValue(kTextTable.netmask, netmask, scope);
    record.addIntegerValue(kTextTable.level, level, scope);
    oxReplace(record, scope, kTextTable.count, count + 1);
    OX_TRACE_CALL(call, "requested network is ADDED to POP --\n\tMasked Network:%s Mask:%s AuthLevel:%i\n",
                  masked.c_str(), netmask, level);
}

void removeNetwork(const OxApiCall& call, RVObject& record, const char* scope, std::size_t index) {
    const std::uint32_t count = record.integerValue(kTextTable.count, 0, scope);
    // The count and all three values at index change together, keeping the parallel fields aligned
    // for entryCount.
    oxReplace(record, scope, kTextTable.count, count - 1);
    record.deleteName(kTextTable.network, index, scope);
    record.deleteName(kTextTable.netmask, index, scope);
    record.deleteName(kTextTable.level, index, scope);
    OX_TRACE_CALL(call, "requested network is REMOVED from POP \n");
}

bool copyTextEntries(const RVObject& record, const char* scope, unsigned int* count, char*** networks, char*** netmasks,
                     unsigned int** levels) {
    *count = 0;
    *networks = *netmasks = nullptr;
    *levels = nullptr;
    const std::size_t n = entryCount(record, scope, kTextTable);
    // n includes entry 0, so an n of 0 or 1 means no networks, and the cleared outputs stand as a
    // successful empty result.
    if (n <= 1) return true;
    // Slot i - 1 of each output takes table entry i: with n = 3, entries 1 and 2 fill slots 0 and
    // 1.
    Entries<char*> out(n - 1);
    if (!out.made()) return false;
    for (std::size_t i = 1; i < n; ++i) {
        out.networks[i - 1] = copyText(record, scope, kTextTable.network, i);
        out.netmasks[i - 1] = copyText(record, scope, kTextTable.netmask, i);
        out.levels[i - 1] = record.integerValue(kTextTable.level, i, scope);
        // A failed copy returns false; out's destructor frees the strings made so far, and the
        // caller's outputs stay cleared.
        if (!out.networks[i - 1] || !out.netmasks[i - 1]) return false;
    }
    out.handOver(count, networks, netmasks, levels);
    return true;
}

bool copyIPv4Entries(const RVObject& record, const char* scope, unsigned int* count, unsigned int** networks,
                     unsigned int** netmasks, unsigned int** levels) {
    *count = 0;
    *networks = *netmasks = *levels = nullptr;
    const std::size_t n = entryCount(record, scope, kIPv4Table);
    if (n <= 1) return true;
    // The same layout as the text copy, but the values are integers, so nothing after the
    // allocation can fail.
    Entries<unsigned int> out(n - 1);
    if (!out.made()) return false;
    for (std::size_t i = 1; i < n; ++i) {
        out.networks[i - 1] = record.integerValue(kIPv4Table.network, i, scope);
        out.netmasks[i - 1] = record.integerValue(kIPv4Table.netmask, i, scope);
        out.levels[i - 1] = record.integerValue(kIPv4Table.level, i, scope);
    }
    out.handOver(count, networks, netmasks, levels);
    return true;
}

}  // namespace oxpop

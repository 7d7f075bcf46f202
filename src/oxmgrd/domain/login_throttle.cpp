/*
 * Keeps three tables of failure windows under one mutex: by address, by account, and by address
 * with account. failed adds one to each table, and admit reads them before a password is checked.
 * A window lasts windowSec seconds from its first failure and then counts as empty.
 */
#include "oxmgrd/domain/login_throttle.h"

#include <iterator>

namespace oxmgrd {

namespace {

// Joins domain and user id with a newline and lowers ASCII letters, so "Dom" with "Bob" and "dom"
// with "bob" share one count.
std::string accountKey(const std::string& domain, const std::string& userid) {
    std::string key = domain + '\n' + userid;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

}  // namespace

std::uint32_t LoginThrottle::failuresIn(const Table& table, const std::string& key, std::int64_t now) const {
    auto it = table.find(key);
    // With windowSec 60, a window started at 100 still counts at 159 and counts 0 from 160.
    if (it == table.end() || now - it->second.start >= static_cast<std::int64_t>(limits_.windowSec)) return 0;
    return it->second.failures;
}

void LoginThrottle::count(Table& table, const std::string& key, std::int64_t now) {
    auto it = table.find(key);
    if (it == table.end()) {
        if (table.size() >= kMaxEntries) {
            for (auto e = table.begin(); e != table.end();)
                e = now - e->second.start >= static_cast<std::int64_t>(limits_.windowSec) ? table.erase(e) : std::next(e);
            while (table.size() >= kMaxEntries) table.erase(table.begin());
        }
        it = table.emplace(key, Window{now, 0}).first;
    } else if (now - it->second.start >= static_cast<std::int64_t>(limits_.windowSec)) {
        it->second = Window{now, 0};
    }
    ++it->second.failures;
}

bool LoginThrottle::admit(const std::string& address, const std::string& domain, const std::string& userid,
                          std::int64_t now) {
    const std::string account = accountKey(domain, userid);
    std::lock_guard<std::mutex> g(mu_);
    if (limits_.perAddress != 0 && failuresIn(addresses_, address, now) >= limits_.perAddress) return false;
    // An account at its limit is refused only when this address also failed for it in the window.
    // With perAccount 10 and ten failures from elsewhere, an address with none is still admitted.
    if (limits_.perAccount != 0 && failuresIn(accounts_, account, now) >= limits_.perAccount &&
        failuresIn(pairs_, address + '\n' + account, now) != 0)
        return false;
    return true;
}

void LoginThrottle::failed(const std::string& address, const std::string& domain, const std::string& userid,
                           std::int64_t now) {
    const std::string account = accountKey(domain, userid);
    std::lock_guard<std::mutex> g(mu_);
    count(addresses_, address, now);
    count(accounts_, account, now);
    count(pairs_, address + '\n' + account, now);
}

}  // namespace oxmgrd

// Failed logins cost the one who fails, not the server: each bind that is refused for a wrong
// password (or an unknown, disabled or locked user) is counted per client address and per
// account, and once a count reaches its limit within the window, binds are refused at once,
// before any password is derived. An address over its limit is refused for every account; an
// account over its limit is refused only to addresses that failed for it in the window, so that
// a flood against an account does not keep its owner out from elsewhere.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace oxmgrd {

class LoginThrottle {
public:
    struct Limits {
        std::uint32_t perAddress = 20;  // failures per window from one address; 0: no limit
        std::uint32_t perAccount = 10;  // failures per window for one account; 0: no limit
        std::uint32_t windowSec = 60;
    };
    explicit LoginThrottle(Limits limits) : limits_(limits) {}

    // Whether a bind for account (domain and user id, ASCII case ignored) from address may have
    // its password checked at now (seconds).
    bool admit(const std::string& address, const std::string& domain, const std::string& userid, std::int64_t now);
    // Counts a refused bind.
    void failed(const std::string& address, const std::string& domain, const std::string& userid, std::int64_t now);

    // Entries kept per table at most: beyond, expired ones go first, then arbitrary ones (a flood
    // of made-up user ids must not grow the server without bound).
    static constexpr std::size_t kMaxEntries = 100000;

private:
    struct Window {
        std::int64_t start = 0;
        std::uint32_t failures = 0;
    };
    using Table = std::unordered_map<std::string, Window>;
    std::uint32_t failuresIn(const Table& table, const std::string& key, std::int64_t now) const;
    void count(Table& table, const std::string& key, std::int64_t now);

    const Limits limits_;
    std::mutex mu_;
    Table addresses_, accounts_, pairs_;
};

}  // namespace oxmgrd

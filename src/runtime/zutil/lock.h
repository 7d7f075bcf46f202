// Re-entrant lock and its scope guard.
#pragma once

#include <mutex>

class ZLock_6_0 {
public:
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool tryLock() { return m_.try_lock(); }

private:
    std::recursive_mutex m_;
};

// Holds a ZLock_6_0 for its own lifetime.
class ZResourceLock_6_0 {
public:
    explicit ZResourceLock_6_0(ZLock_6_0& l) : l_(l) { l_.lock(); }
    ~ZResourceLock_6_0() { l_.unlock(); }
    ZResourceLock_6_0(const ZResourceLock_6_0&) = delete;
    ZResourceLock_6_0& operator=(const ZResourceLock_6_0&) = delete;

private:
    ZLock_6_0& l_;
};

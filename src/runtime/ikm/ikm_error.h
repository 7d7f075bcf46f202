// The failure of a key-management call, thrown by the key database file (ikm_file.h): the name
// of the call that failed and its status, so that a caller can report exactly what went wrong.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace oxikm {

class IkmError : public std::runtime_error {
public:
    IkmError(std::string api, std::uint32_t rc);
    const std::string& api() const { return api_; }
    std::uint32_t rc() const { return rc_; }

private:
    std::string api_;
    std::uint32_t rc_;
};

}  // namespace oxikm

// Exceptions of the properties and stanza-file classes.
//
// Every one derives from ZException_6_0, which carries a message for traces and logs. Messages
// name the file, the stanza, the key and the line concerned, never a value: a value may be a
// password.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

class ZException_6_0 : public std::exception {
public:
    explicit ZException_6_0(std::string message);
    ~ZException_6_0() override;

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& getMessage() const noexcept { return message_; }
    // The class name without its version suffix ("ZPropertiesIOException"), for trace lines.
    virtual const char* name() const noexcept;

private:
    std::string message_;
};

// A file that is not a stanza file, or a protected value that cannot be decrypted.
class ZPropertiesInvalidDataException_6_0 : public ZException_6_0 {
public:
    // line is the 1-based line of the file at fault, 0 when no single line is.
    ZPropertiesInvalidDataException_6_0(std::string message, std::size_t line = 0);
    const char* name() const noexcept override;
    std::size_t lineNumber() const noexcept { return line_; }

private:
    std::size_t line_;
};

// A file (the stanza file or the protection key file) that cannot be read, written or created.
class ZPropertiesIOException_6_0 : public ZException_6_0 {
public:
    using ZException_6_0::ZException_6_0;
    const char* name() const noexcept override;
};

// A key that was required but is absent.
class ZPropertiesMissingPropertyException_6_0 : public ZException_6_0 {
public:
    using ZException_6_0::ZException_6_0;
    const char* name() const noexcept override;
};

// An argument the operation refuses: NULL, a flag other than 0 or 1, a name or value the file
// format cannot hold.
class ZInvalidParameterException_6_0 : public ZException_6_0 {
public:
    using ZException_6_0::ZException_6_0;
    const char* name() const noexcept override;
};

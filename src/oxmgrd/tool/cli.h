// The command line of oxmgrd: options of the form --name VALUE (or --name=VALUE) and --flag, the
// password of a new user, and the one way failures are reported.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace oxmgrd {

class Options {
public:
    // Parses argv[first..argc); false with error for an unknown option or a missing value.
    bool parse(int argc, char** argv, int first, std::initializer_list<const char*> valued,
               std::initializer_list<const char*> flags, std::string& error);

    bool has(const std::string& name) const { return values_.count(name) || flags_.count(name); }
    std::string get(const std::string& name, const std::string& fallback = "") const;
    bool flag(const std::string& name) const { return flags_.count(name) != 0; }

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
};

// Reads a number in [min, max]; nullopt when the text is not one.
std::optional<std::uint64_t> parseNumber(const std::string& text, std::uint64_t min, std::uint64_t max);

// The password of --password, of the first line of --password-file, or of the first line of
// standard input (read without echo from a terminal). 0, or kInvalidArgument with error.
std::uint32_t readPassword(const Options& options, std::string& password, std::string& error);

// Writes "oxmgrd: <catalogue text> (0x<status>)[: detail]" to standard error; returns exit code 1.
int reportFailure(std::uint32_t status, const std::string& detail = "");
// Writes "oxmgrd: <text>" and the usage to standard error; returns exit code 2.
int reportUsage(const std::string& text);
// The usage, on standard output (for --help).
void printUsage();

// Subcommands.
int runInit(const Options& options);
int runServe(const Options& options);
int runAddUser(const Options& options);
int runCredential(const Options& options);
int runStatus(const Options& options);
int runCheck(const Options& options);
int runUnlock(const Options& options);
int runStoreCopy(const Options& options);

}  // namespace oxmgrd

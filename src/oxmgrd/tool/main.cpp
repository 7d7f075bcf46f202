// oxmgrd, the management server: `init` makes a domain, `serve` runs it; `adduser`, `unlock`,
// `credential`, `status`, `check` and `store copy` are the operator's tools (docs/oxmgrd.md,
// docs/server-guide.md).
#include "oxmgrd/domain/version.h"
#include "oxmgrd/tool/cli.h"
#include "runtime/svc/catalog.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

using namespace oxmgrd;

// Each command names the options it accepts that take a value and the flags it accepts, and
// parsing starts after the command word. The chosen runner is called only once parsing has
// succeeded and --data is present.
int main(int argc, char** argv) {
    // Every file this program makes is private to its owner unless it says otherwise.
    ::umask(077);
    oxmsg_init("oxmgrd");
    // argc counts the program name, so 1 means no command word was given.
    if (argc < 2) return reportUsage("a command is required");
    const std::string command = argv[1];
    if (command == "--help" || command == "help") {
        printUsage();
        return 0;
    }
    if (command == "--version") {
        std::printf("oxmgrd %s\n", kServerVersion);
        return 0;
    }

    Options options;
    std::string error;
    bool parsed = false;
    // Left null by the unknown-command branch, which returns before the call at the end.
    int (*run)(const Options&) = nullptr;
    if (command == "init") {
        parsed = options.parse(argc, argv, 2,
                               {"data", "domain", "admin", "password", "password-file", "host", "port", "store",
                                "store-password-file"},
                               {"user-config"}, error);
        run = runInit;
    } else if (command == "serve") {
        parsed = options.parse(argc, argv, 2, {"data", "port", "listen"}, {}, error);
        run = runServe;
    } else if (command == "adduser") {
        parsed = options.parse(argc, argv, 2, {"data", "user", "password", "password-file", "count", "domain"},
                               {"admin", "delegator"}, error);
        run = runAddUser;
    } else if (command == "status") {
        parsed = options.parse(argc, argv, 2, {"data"}, {}, error);
        run = runStatus;
    } else if (command == "check") {
        parsed = options.parse(argc, argv, 2, {"data"}, {"quiet"}, error);
        run = runCheck;
    } else if (command == "unlock") {
        parsed = options.parse(argc, argv, 2, {"data", "user", "domain"}, {}, error);
        run = runUnlock;
    } else if (command == "credential") {
        parsed = options.parse(argc, argv, 2, {"data", "user", "lifetime", "out"}, {}, error);
        run = runCredential;
    } else if (command == "store") {
        // `store` takes a second word, so its options start at argv[3] rather than argv[2].
        if (argc < 3 || std::string(argv[2]) != "copy") return reportUsage("store: the subcommand is copy");
        parsed = options.parse(argc, argv, 3, {"data", "to", "store-password-file"}, {"use"}, error);
        // Checked only after a successful parse, so a parse error is reported by the shared check
        // below instead.
        if (parsed && options.get("to").empty()) return reportUsage("--to is required");
        run = runStoreCopy;
    } else {
        return reportUsage("unknown command " + command);
    }
    // A parse failure for any command is reported here, after the branch, with the message that
    // parse left in error.
    if (!parsed) return reportUsage(error);
    // Every command works on a data directory, so --data is checked once here rather than in each
    // branch.
    if (options.get("data").empty()) return reportUsage("--data DIR is required");
    return run(options);
}

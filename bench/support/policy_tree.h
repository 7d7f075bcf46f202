// The policy tree the access benchmarks decide on, and the requests they ask: 100,010 protected
// objects with ACLs at several depths, POPs and rules, written straight into a live oxmgrd's
// store. bench_access and bench_decisions share it, so their figures are of the same questions.
//
// The tree: the root with an ACL, 10 object spaces (each with a POP; 5 of them with a rule), 100
// directories per space (every 10th with one of 10 ACLs, "bench-dir-0" to "bench-dir-9"), 99
// files per directory. Requests: 90% files, 10% names below a file that do not exist (they take
// its policy); permissions r, x, Tl, rx.
#pragma once

#include <string>
#include <vector>

namespace oxmgrd {
class Store;
}

namespace oxbench {

constexpr int kSpaces = 10, kDirs = 100, kFiles = 99;
constexpr int kBatch = 10000;  // requests made by makeRequests

// The tree and the policy, written into store in one transaction (as another oxmgrd process over
// the same store would): the server sees the new policy generation at its next access check.
// Empty, or what went wrong.
std::string buildPolicy(oxmgrd::Store& store);

struct Requests {
    std::vector<std::string> names, permissions;
    std::vector<const char*> nameArgs, permissionArgs;  // into names and permissions
};

// kBatch requests, the same ones every run.
Requests makeRequests();

}  // namespace oxbench

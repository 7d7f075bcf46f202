// Copying a whole store into another (to the other backend, usually: `oxmgrd store copy`) and
// proving the copy by comparing every table.
#pragma once

#include "oxmgrd/store/store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oxmgrd {

struct CopiedTable {
    std::string name;
    std::uint64_t rows = 0;
};

// Replaces everything in `to` (a store just made: its schema's own first rows go) with the rows
// of `from`, read from one snapshot of it, in one transaction of `to`. Both must hold the same
// tables and columns: opened by Store::open, each is at the newest schema its backend has (their
// version numbers differ: each backend counts its own migrations). Throws StoreError; `to` is then
// as it was.
std::vector<CopiedTable> copyStore(Store& from, Store& to);

// Every table of the two stores compared row by row, whatever the order of the rows: empty when
// they hold the same, else the first difference found.
std::string compareStores(Store& a, Store& b);

}  // namespace oxmgrd

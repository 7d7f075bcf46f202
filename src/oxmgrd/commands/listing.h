// How every directory listing answers: the server's limit caps it, a continuation in the pattern
// pages through it, and a listing that holds names back says so instead of ending silently.
#pragma once

#include "oxmgrd/commands/dispatcher.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace oxmgrd {

// Lists, in order, at most limit names matching likePattern, starting after the name after.
using ListNames =
    std::function<std::vector<std::string>(const std::string& likePattern, std::uint32_t limit, const std::string& after)>;

// Answers the request (pattern, maxreturn) with the names under attribute. When more names match
// than it returns, the reply stays ok and carries kListCut, whose text gives the count and the
// last name (the continuation of the next page).
void answerListing(CommandContext& ctx, const RVObject& request, const char* attribute, const ListNames& list,
                   NamesResponse& reply);

}  // namespace oxmgrd

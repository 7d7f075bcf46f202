/*
 * Answers a list command one page at a time: it splits the request's pattern at the continuation
 * mark, asks the lister for one name past the limit, and returns at most limit names, warning with
 * kListCut when more remain.
 */
#include "oxmgrd/commands/listing.h"

#include "oxmgrd/commands/command_request.h"
#include "runtime/svc/statuses.h"
#include "wire/directory_names.h"

namespace oxmgrd {

void answerListing(CommandContext& ctx, const RVObject& request, const char* attribute, const ListNames& list,
                   NamesResponse& reply) {
    std::string pattern = textOf(request, oxattr::kPattern), after;
    // Text after the first mark is the name the page resumes after; the mark itself is dropped.
    if (const std::size_t mark = pattern.find(oxwire::kContinuationMark); mark != std::string::npos) {
        after = pattern.substr(mark + 1);
        pattern.resize(mark);
    }
    const std::uint32_t limit = oxwire::listLimit(request.integerValue(oxattr::kMaxReturn), ctx.server.listLimit);
    // One more than the limit tells whether names were held back.
    std::vector<std::string> names = list(oxwire::likePattern(pattern), limit + 1, after);
    // With limit 50, 51 names returned means cut: 50 are kept and the message names the 50th.
    const bool cut = names.size() > limit;
    if (cut) names.resize(limit);
    addTexts(reply.payload(), attribute, names);
    if (!cut) return;
    const std::string text =
        "cut at " + std::to_string(limit) + " names; the next page starts after \"" + names.back() + "\"";
    reply.addMsg(oxstatus::kListCut, 0, ZUTF8String_6_0(text.c_str()));
    reply.setOk(true);  // a warning: the names returned are good
}

}  // namespace oxmgrd

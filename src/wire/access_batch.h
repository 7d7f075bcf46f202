// The access check (objectAccess, and objectAccessAs for a named user) of a whole batch, written
// and read straight from and to its encoded bytes by the library and by oxmgrd. The bytes are those
// of the record form (the command's `userid` for objectAccessAs, its `accessobject` records and
// `objlocale`; the reply's `accessobject` records of `objstatus`, `objauthzoutcome` and
// `objperminfo`), so either side may use the record form instead; this form only spares a batch of
// ten thousand objects the building of as many records.
#pragma once

#include "runtime/azn/attrlist.h"
#include "runtime/names/cmd_response.h"
#include "runtime/names/codec_stream.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace oxaccess {

// One object to decide on. Empty texts are left out of the request, as the record form does.
struct Request {
    std::string_view object;
    std::string_view permission;
    const AznAttrList* context = nullptr;  // none when NULL
};

// Whom a batch is decided for: the sender (objectAccess), or the user an administrator names
// (objectAccessAs; UTF-8, and an empty id is still a user id).
using ForUser = std::optional<std::string_view>;

// The command: 0 or an encoder status (too large).
std::uint32_t encodeRequest(const ForUser& user, std::span<const Request> requests, std::string_view locale,
                            std::vector<std::uint8_t>& out);

// The requests of a command and whom they are for, as views into data (application contexts
// decoded into contexts, which must outlive them). False when the bytes are not an objectAccess or
// objectAccessAs command of exactly this shape, however valid: the record form then reads it and
// answers what it holds.
bool decodeRequest(const std::uint8_t* data, std::size_t size, ForUser& user, std::vector<Request>& out,
                   std::deque<AznAttrList>& contexts);

// Writes an ok reply of count results, one add() per result, in request order.
class ReplyWriter {
public:
    ReplyWriter(std::vector<std::uint8_t>& out, std::size_t count);
    // permInfo is an attribute list as encodeInfo gives it.
    void add(std::uint32_t status, std::uint32_t outcome, std::string_view permInfo);
    // 0, or too large (the reply is then empty).
    std::uint32_t finish();

    // The encoding of one objperminfo list, for add().
    static std::string encodeInfo(const AznAttrList& info);

private:
    names_codec::MessageWriter m_;
    std::size_t count_;
    std::size_t added_ = 0;
};

// One result as read. Results that explain themselves alike share one list.
struct Result {
    std::uint32_t status = 0;
    std::uint32_t outcome = 0;
    std::shared_ptr<const AznAttrList> permInfo;  // never NULL
};

using names_codec::ReplyShape;
// Reads a reply: its messages into rsp and, when it is ok, its results in order. Other: a valid
// reply of another shape (read it in the record form); Invalid: a reply that does not decode
// (status says why).
ReplyShape decodeReply(const std::uint8_t* data, std::size_t size, OXCmdResponse& rsp, std::vector<Result>& results,
                       std::uint32_t& status);

}  // namespace oxaccess

// Writing and reading a message straight from and to its bytes, for batches too large to build as
// records first (tens of thousands of nested records cost more in allocation than the work they
// carry). The bytes are exactly those of the record encoding (codec.h): a message written here
// decodes as records, and one encoded from records reads here. The caller writes and reads the
// payload record piece by piece, in the order the encoding has it.
#pragma once

#include "runtime/azn/attrlist.h"
#include "runtime/names/cmd_response.h"
#include "runtime/names/rvobject.h"
#include "runtime/names/wire.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace names_codec {

class MessageWriter {
public:
    // A command: the header, then its code; the caller writes the payload record.
    static MessageWriter command(std::vector<std::uint8_t>& out, std::uint32_t code);
    // A reply: the header, then rsp's ok flag and messages; the caller writes the payload record.
    static MessageWriter reply(std::vector<std::uint8_t>& out, const OXCmdResponse& rsp);

    wire::Writer& body() { return w_; }
    // The head of one attribute of a record; its count values follow.
    void attribute(std::string_view name, RVObject::Kind kind, std::uint32_t count);
    // One attribute-list value.
    void list(const AznAttrList& list);
    // Fills in the body length: 0, or kDecodeTooLarge (and out emptied) past the message size limit.
    std::uint32_t finish();
    // Gives up: the message is emptied and status returned.
    std::uint32_t fail(std::uint32_t status);

private:
    explicit MessageWriter(std::vector<std::uint8_t>& out);
    std::vector<std::uint8_t>& out_;
    wire::Writer w_;
};

// The head of one attribute as read: its name (a view into the message), kind and value count.
struct AttributeHead {
    std::string_view name;
    RVObject::Kind kind = RVObject::Kind::String;
    std::uint32_t count = 0;
};

// One attribute-list value, as a record's attribute-list attribute holds it (for bodies that are
// not messages but carry lists: the access batch's explanations, the decision protocol).
void writeList(wire::Writer& w, const AznAttrList& list);

// The readers check what the record decoder checks (lengths and counts against the bytes left,
// names without NUL, known kinds and value types) and leave a failure in r.
bool readAttributeHead(wire::Reader& r, AttributeHead& out);
bool readList(wire::Reader& r, AznAttrList& out);
// Passes over one attribute-list value, checking it as readList would; the bytes it took (empty
// on failure).
std::string_view skipList(wire::Reader& r);

// What a reader of one payload shape made of a message: read; valid, but of another shape (read
// it as records instead); or not valid at all.
enum class ReplyShape { Read, Other, Invalid };
// Stops r on a message that is valid but not of the shape its reader takes; other is how the
// caller tells this from a fault.
void otherShape(wire::Reader& r, bool& other);
// A record that ends here, with no scopes: true, or r stopped as above.
bool noScopes(wire::Reader& r, bool& other);

// The header checks of the record decoder, then payload reads the body from the payload record
// on and must take all of it. 0, or the first failure.
std::uint32_t readCommand(const std::uint8_t* data, std::size_t size, std::uint32_t& code,
                          const std::function<void(wire::Reader&)>& payload);
// A reply: its ok flag and messages into rsp (only when the whole reply reads), then as above.
std::uint32_t readReply(const std::uint8_t* data, std::size_t size, OXCmdResponse& rsp,
                        const std::function<void(wire::Reader&)>& payload);

}  // namespace names_codec

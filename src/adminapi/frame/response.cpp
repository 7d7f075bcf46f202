/*
 * Turns command replies into caller-owned response objects, and reply texts, lists and record
 * attributes into caller-owned string arrays. OxTextArray builds these arrays: start sizes and
 * zeroes the slots, and set fills each one. It copies a text, converted to the local code page
 * when needed, or, after readingFrom has named a UTF-8 reply buffer, points the slot into that
 * buffer. keep then turns the pointed-at texts into kept reply texts, and take hands the array
 * over. Any failure marks the array failed, and take then releases it and returns 0. The response
 * helpers wrap a reply or a single status and set the reason from the first message.
 */
#include "adminapi/frame/response.h"

#include "adminapi/frame/context.h"
#include "adminapi/frame/memory.h"
#include "adminapi/frame/reply_texts.h"
#include "runtime/names/rvobject.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/codepage.h"

#include <cstring>
#include <string>
#include <vector>

soxadmin_response::soxadmin_response(const OXCmdResponse& reply, const char* codeset)
    : OXCmdResponse(reply),
      codesetName(codeset ? codeset : "local"),
      utf8(soxadmin_context::isUtf8Name(codeset) ? 1 : 0) {}

soxadmin_response::~soxadmin_response() = default;

std::uint32_t soxadmin_response::mapReason(std::uint32_t status) {
    // The statuses listed give reason 1, any other gives 0.
    switch (status) {
        case oxstatus::kObjectExists: case oxstatus::kObjectUnknown: case oxstatus::kUnknownPrincipal:
        case oxstatus::kUserExists: case oxstatus::kUserUnknown: case oxstatus::kGroupUnknown:
        case oxstatus::kProtectedObjectUnknown: case oxstatus::kAclUnknown: case oxstatus::kAclExists:
        case oxstatus::kPopUnknown: case oxstatus::kPopExists: case oxstatus::kRuleUnknown:
        case oxstatus::kAlreadyConfigured:
            return 1;
        default:
            return 0;
    }
}

namespace {

soxadmin_response* newResponse(const OXCmdResponse& reply, const char* codeset) {
    soxadmin_response* r = oxNewObject<soxadmin_response>(OX_CLASS_RESPONSE, reply, codeset);
    // The reason is set from the first message only, and only when there is one.
    if (r && r->getMsgCount() > 0) r->reason = soxadmin_response::mapReason(r->firstStatus());
    return r;
}

// Builds a caller-owned string array from count UTF-8 values, value(i) giving each; shared by the
// list conversions.
template <class ValueAt>
int toArray(const char* codeset, std::size_t n, ValueAt value, unsigned int* count, char*** array) {
    // NULL outputs give 0 with nothing built.
    if (!count || !array) return 0;
    OxTextArray out(codeset);
    // A failed start or add ends the filling. take then sees the array as failed or short, and
    // returns 0 with the array NULL.
    if (out.start(n))
        for (std::size_t i = 0; i < n; ++i)
            if (!out.add(value(i))) break;
    return out.take(count, array);
}

}  // namespace

OxTextArray::OxTextArray(const char* codeset) : utf8_(soxadmin_context::isUtf8Name(codeset)) {}

OxTextArray::~OxTextArray() { release(); }

void OxTextArray::release() {
    if (texts_) {
        // While held_, the slots point into the reply's bytes rather than blocks of their own, so
        // only the pointer array is freed.
        if (!held_)
            for (std::size_t i = 0; i < count_; ++i) soxadmin_memory::delete2(texts_[i]);
        soxadmin_memory::delete2(texts_);
    }
    texts_ = nullptr;
    count_ = set_ = next_ = 0;
    held_ = false;
}

void OxTextArray::readingFrom(std::vector<std::uint8_t>* bytes) {
    // Texts still held point into a buffer that is about to be reread, so they are dropped and the
    // array fails.
    if (held_) {  // the reading stopped before the texts were kept: they are not the caller's
        release();
        failed_ = true;
    }
    if (bytes) release();  // a reply's texts come after its start(), never beside copied ones
    // Only a UTF-8 caller points into the reply; the local code set needs converted copies. A
    // reply larger than kReplyTextsMaxBytes also falls back to copies.
    source_ = utf8_ && bytes && bytes->size() <= kReplyTextsMaxBytes ? bytes : nullptr;
}

void OxTextArray::keep(std::vector<std::uint8_t>& bytes) {
    if (!held_) return;
    // The texts are kept only for the same buffer that readingFrom named, with every slot set and
    // a layout that oxKeepReplyTexts accepts. Otherwise everything is released and the array
    // fails.
    if (&bytes != source_ || set_ != count_ || !oxKeepReplyTexts(bytes, texts_, count_)) {
        release();
        failed_ = true;
        return;
    }
    // Kept texts are freed one by one through delete2 from now on, which release does when held_
    // is false.
    held_ = false;
}

bool OxTextArray::start(std::size_t count) {
    release();
    failed_ = false;
    if (count == 0) return true;
    texts_ = static_cast<char**>(soxadmin_memory::new2(count * sizeof(char*), OX_CLASS_PLAIN));
    if (!texts_) {
        failed_ = true;
        return false;
    }
    // Zeroed slots let set refuse a second write to a slot, and let release pass NULL for unset
    // slots to delete2, which ignores NULL.
    std::memset(texts_, 0, count * sizeof(char*));
    count_ = count;
    return true;
}

bool OxTextArray::set(std::size_t i, std::string_view text) {
    // Fails after an earlier failure, for an index out of range, or for a slot already set. The
    // assignment inside the return both marks the failure and yields false.
    if (failed_ || i >= count_ || texts_[i]) return !(failed_ = true);
    if (source_) {
        // Held where it lies, right after its length: what oxKeepReplyTexts needs.
        const char* begin = reinterpret_cast<const char*>(source_->data());
        // The text must start at least 16 bytes in, end inside the buffer, and have its own length
        // in the 4 bytes before it. A 5-byte text at offset 20 needs the word 5 at offsets 16 to
        // 19.
        if (text.data() < begin + kReplyTextsMinOffset || text.data() + text.size() > begin + source_->size())
            return !(failed_ = true);
        if (oxWordBefore(text.data()) != text.size()) return !(failed_ = true);
        texts_[i] = const_cast<char*>(text.data());  // *source_ is the reader's to change
        held_ = true;
    } else if (utf8_) {
        texts_[i] = oxNewString(text.data(), text.size());
    } else {
        const std::string local = oxrt::utf8ToLocal(text);
        texts_[i] = oxNewString(local.data(), local.size());
    }
    // A NULL slot here means oxNewString ran out of memory.
    if (!texts_[i]) return !(failed_ = true);
    ++set_;
    return true;
}

int OxTextArray::take(unsigned int* count, char*** array) {
    *count = 0;
    // Refuses when any slot is unset or still held. For example, start(3) followed by only 2 sets
    // gives 0.
    if (failed_ || held_ || set_ != count_) {
        release();
        *array = nullptr;
        return 0;
    }
    *count = static_cast<unsigned int>(count_);
    // For an empty array, *array is left as the caller set it; oxFetchList clears it first.
    if (count_ > 0) *array = texts_;
    texts_ = nullptr;
    count_ = set_ = next_ = 0;
    return 1;
}

soxadmin_response* oxFailureResponse(std::uint32_t status, const char* codeset) {
    OXCmdResponse r;
    // A reply of one message carrying status, so its reason comes from that status.
    r.addMsg(status);
    return newResponse(r, codeset ? codeset : "local");
}

oxadmin_boolean oxFail(oxadmin_response* out, std::uint32_t status, const soxadmin_context* ctx) {
    // With out NULL nothing is built; the result is always OXADMIN_FALSE.
    if (out) *out = oxFailureResponse(status, oxCodesetOf(ctx));
    return OXADMIN_FALSE;
}

oxadmin_boolean copyAndReturnResponse(const OXCmdResponse& reply, soxadmin_response** out, soxadmin_context* ctx) {
    soxadmin_response* r = newResponse(reply, oxCodesetOf(ctx));
    // Without out, the response is built only to learn whether it is ok, then freed. Out of memory
    // gives OXADMIN_FALSE.
    if (out) *out = r;
    else
        soxadmin_memory::delete2(r);
    return r && r->isOk() ? OXADMIN_TRUE : OXADMIN_FALSE;
}

oxadmin_boolean copyAndReturnResponse(OXCmdResponse* reply, soxadmin_response** out, soxadmin_context* ctx) {
    if (!reply) {
        // No reply at all is a failure the caller must see, not a silent success.
        return oxFail(out, oxstatus::kEmptyReply, ctx);
    }
    oxadmin_boolean ok = copyAndReturnResponse(*reply, out, ctx);
    // This overload takes ownership of reply and deletes it once it is copied.
    delete reply;
    return ok;
}

int convertListToArray(const char* codeset, const ZArrayList_6_0& list, unsigned int* count, char*** array) {
    // Only text elements count; a list of anything else converts as empty texts would not.
    std::vector<const ZUTF8String_6_0*> texts;
    texts.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (auto* s = dynamic_cast<const ZUTF8String_6_0*>(list.get(i))) texts.push_back(s);
    return toArray(
        codeset, texts.size(), [&](std::size_t i) -> const std::string& { return texts[i]->str(); }, count, array);
}

int convertSelectedNamesToArray(const char* codeset, const RVObject& object, const char* attrname,
                                unsigned int* count, char*** array) {
    ZUTF8String_6_0 value;
    // object.length gives the count. Each value is read into the one shared value, and toArray
    // uses the returned reference before asking for the next.
    return toArray(
        codeset, object.length(attrname, nullptr),
        [&](std::size_t i) -> const std::string& {
            value = object.getStringValue(attrname, i, nullptr);
            return value.str();
        },
        count, array);
}

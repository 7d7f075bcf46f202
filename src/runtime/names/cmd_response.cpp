/*
 * Collects the outcome of a command as a list of messages plus an ok flag, and orders responses
 * for the ZObject_6_0 framework. Both addMsg overloads append a new OXMessage, and any non-zero
 * status clears the flag. firstStatus, hash and compare only read that list and flag.
 */
#include "runtime/names/cmd_response.h"

#include "runtime/svc/catalog.h"

OXCmdResponse::OXCmdResponse() = default;
OXCmdResponse::~OXCmdResponse() = default;

void OXCmdResponse::addMsg(std::uint32_t status, std::int32_t modifier) {
    // Uses ox_i18n_msg_utf8 for the text, then delegates, so both overloads follow the same rule
    // for the ok flag.
    addMsg(status, modifier, ZUTF8String_6_0(ox_i18n_msg_utf8(status)));
}

void OXCmdResponse::addMsg(std::uint32_t status, std::int32_t modifier, const ZUTF8String_6_0& text) {
    msgs_.add(new OXMessage(status, modifier, text));
    if (status != 0) ok_ = 0;
}

std::uint32_t OXCmdResponse::firstStatus() const {
    const OXMessage* m = getMsg(0);
    return m ? m->getStatus() : 0;
}

// Uses only the message count and the flag, so responses that compare equal also hash equal. For
// example, two messages with ok set give 2*31+1 = 63.
unsigned long OXCmdResponse::hash() const { return msgs_.size() * 31u + ok_; }

int OXCmdResponse::compare(const ZObject_6_0& other) const {
    auto* o = dynamic_cast<const OXCmdResponse*>(&other);
    if (!o) return ZObject_6_0::compare(other);
    // A response that is not ok sorts before one that is ok. After that, messages are compared one
    // by one on status, then modifier, then text.
    if (ok_ != o->ok_) return ok_ < o->ok_ ? -1 : 1;
    std::size_t n = std::min(msgs_.size(), o->msgs_.size());
    for (std::size_t i = 0; i < n; ++i) {
        const OXMessage* a = getMsg(i);
        const OXMessage* b = o->getMsg(i);
        if (!a || !b) break;  // lists never hold NULL; this only tells the compiler
        if (a->getStatus() != b->getStatus()) return a->getStatus() < b->getStatus() ? -1 : 1;
        if (a->getModifier() != b->getModifier()) return a->getModifier() < b->getModifier() ? -1 : 1;
        if (int c = a->getText().compare(b->getText())) return c;
    }
    // Gives 1 when this list has extra messages, -1 when the other list does, and 0 when both
    // lengths match, so a prefix sorts first.
    return (msgs_.size() > n) - (o->msgs_.size() > n);
}

// Read-modify-write of a record the server stores whole (an ACL, a POP): read it, let the
// operation edit it under its scope, write it back whole. The record keeps the revision it was
// read with, so the server refuses the write when the record changed in between rather than
// losing the other change.
#pragma once

#include "adminapi/frame/call_io.h"
#include "adminapi/protocol/command_protocol.h"

#include <cstdint>

// What an edit decided: write the record back, keep it (the read's reply is the answer and
// nothing is written), or refuse (the edit traced why; the caller gets the invalid-argument
// status).
enum class OxEdit { Write, Keep, Refuse };

using OxRecordRead = void (commandProtocol::*)(const ZUTF8String_6_0&, RVObject&, OXCmdResponse&);
using OxRecordWrite = void (commandProtocol::*)(const ZUTF8String_6_0&, const RVObject&, OXCmdResponse&);

// edit(RVObject& record, const char* scope) -> OxEdit; readFailed(const ZUTF8String_6_0& scope)
// runs when the read fails (its reply is then handed back).
template <class Edit, class ReadFailed>
oxadmin_boolean oxRewrite(const OxApiCall& call, const char* key, OxRecordRead read, OxRecordWrite write, Edit edit,
                          ReadFailed readFailed) {
    const ZUTF8String_6_0 scope = call.in(key);
    RVObject record;
    OXCmdResponse shown;
    (call.ctx().protocol->*read)(scope, record, shown);
    if (!shown.isOk()) {
        readFailed(scope);
        return call.finish(shown);
    }
    switch (edit(record, scope.getChars())) {
        case OxEdit::Keep: return call.finishTraced(shown);
        case OxEdit::Refuse: return call.fail();
        case OxEdit::Write: break;
    }
    OXCmdResponse written;
    (call.ctx().protocol->*write)(scope, record, written);
    return call.finishTraced(written);
}

// Removes every value of name under scope.
void oxEraseAll(RVObject& record, const char* scope, const char* name);
// Replaces every value of name under scope by value.
void oxReplace(RVObject& record, const char* scope, const char* name, const ZUTF8String_6_0& value);
void oxReplace(RVObject& record, const char* scope, const char* name, std::uint32_t value);
void oxReplace(RVObject& record, const char* scope, const char* name, bool value);

// The exported accessors of oxadmin_response.
#include "adminapi/frame/memory.h"
#include "adminapi/frame/response.h"
#include "runtime/svc/catalog.h"
#include "runtime/zutil/codepage.h"

#include <oxadmin/oxadmin.h>

namespace {
// A NULL response or a negative index gives NULL, so the code, modifier and message accessors
// return 0 or NULL instead of reaching getMsg. Any larger index is left to getMsg.
const OXMessage* messageAt(oxadmin_response rsp, int index) {
    if (!rsp || index < 0) return nullptr;
    return rsp->getMsg(static_cast<std::size_t>(index));
}
}  // namespace

OXADMIN_API oxadmin_boolean oxadmin_response_getok(oxadmin_response rsp) {
    // A NULL response reads as not ok.
    return rsp && rsp->isOk() ? OXADMIN_TRUE : OXADMIN_FALSE;
}

OXADMIN_API unsigned int oxadmin_response_getcount(oxadmin_response rsp) {
    // 0 for a NULL response; otherwise the message count, narrowed to unsigned int.
    return rsp ? static_cast<unsigned int>(rsp->getMsgCount()) : 0;
}

// The reason stored on the response; 0 for NULL.
OXADMIN_API unsigned int oxadmin_response_getreason(oxadmin_response rsp) { return rsp ? rsp->reason : 0; }

OXADMIN_API unsigned int oxadmin_response_getcode(oxadmin_response rsp, int index) {
    const OXMessage* m = messageAt(rsp, index);
    return m ? m->getStatus() : 0;
}

OXADMIN_API int oxadmin_response_getmodifier(oxadmin_response rsp, int index) {
    const OXMessage* m = messageAt(rsp, index);
    return m ? m->getModifier() : 0;
}

OXADMIN_API char* oxadmin_response_getmessage(oxadmin_response rsp, int index) {
    const OXMessage* m = messageAt(rsp, index);
    if (!m) return nullptr;
    // The catalogue text is chosen in the response's code set by its utf8 flag.
    std::string text = rsp->utf8 ? ox_i18n_msg_utf8(m->getStatus()) : ox_i18n_msg(m->getStatus());
    // The server may say more than the catalogue (where a rule text fails to parse): its own text
    // follows the catalogue's.
    const std::string& detail = m->getText().str();
    // The server's text is held in UTF-8, so it is compared with the UTF-8 catalogue text. It is
    // converted to the local code page only when appended. For example, catalogue "X" with server
    // text "Y" gives "X (Y)".
    if (!detail.empty() && detail != ox_i18n_msg_utf8(m->getStatus()))
        text += " (" + (rsp->utf8 ? detail : oxrt::utf8ToLocal(detail)) + ")";
    // A new string built from text; NULL is returned only when there is no message at that index.
    return oxNewString(text.data(), text.size());
}

// Protected-object values of arbitrary bytes: a status or a value that encodes back to the input.
#include <oxadmin/azn.h>

#include "runtime/azn/pobj.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RvPobj p;
    std::uint32_t status = rvAsnDecodeObj(data, size, p);
    azn_pobj_t c{};
    azn_status_t cstatus = azn_pobj_decode(data, size, &c);
    if ((status == 0) != (cstatus == AZN_S_COMPLETE)) std::abort();
    if (status == 0) {
        if (rvAsnEncodeObj(p) != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
        if (p.name != c.name || p.description != c.description || p.type != c.type) std::abort();
    }
    azn_release_pobj(&c);
    return 0;
}

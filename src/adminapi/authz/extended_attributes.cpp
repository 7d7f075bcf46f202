// Local reading of extended attributes from a handle's snapshot.
#include "adminapi/authz/scoped_handle.h"
#include "adminapi/frame/response.h"
#include "runtime/zutil/codepage.h"
#include "wire/catalog.h"

// Reads the names from the handle's own record under its scope with no server call, then converts
// them into a char** array in codeset; it returns false only if that conversion fails.
bool oxExtAttrNames(const soxadmin_handle& handle, const char* codeset, unsigned int* count, char*** names) {
    *count = 0;
    *names = nullptr;
    ZArrayList_6_0 list;
    handle.object.stringArrayValue(oxattr::kExtAttrNames, list, handle.scope.getChars());
    return convertListToArray(codeset, list, count, names) != 0;
}

bool oxExtAttrValues(const soxadmin_handle& handle, const char* codeset, const char* key, unsigned int* count,
                     char*** values) {
    *count = 0;
    *values = nullptr;
    // The record's keys are UTF-8, so a key in any other code set is converted from the local one
    // first.
    const std::string utf8Key = soxadmin_context::isUtf8Name(codeset) ? std::string(key) : oxrt::localToUtf8(key);
    ZArrayList_6_0 list;
    // A missing key is not an error: the result is true, with count 0 and values NULL.
    if (!handle.object.stringArrayValue(utf8Key.c_str(), list, handle.scope.getChars())) return true;
    return convertListToArray(codeset, list, count, values) != 0;
}

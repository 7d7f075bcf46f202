/*
 * Helpers that edit one attribute of a record under a scope. oxEraseAll deletes until deleteName
 * reports failure, and each oxReplace erases first and then adds a single value of its type.
 */
#include "adminapi/authz/record_rewrite.h"

void oxEraseAll(RVObject& record, const char* scope, const char* name) {
    // Index 0 is asked for on every pass, and the loop stops at the first false. A name with no
    // values therefore costs one call.
    while (record.deleteName(name, 0, scope)) {
    }
}

void oxReplace(RVObject& record, const char* scope, const char* name, const ZUTF8String_6_0& value) {
    oxEraseAll(record, scope, name);
    record.addStringValue(name, value, scope);
}

void oxReplace(RVObject& record, const char* scope, const char* name, std::uint32_t value) {
    oxEraseAll(record, scope, name);
    record.addIntegerValue(name, value, scope);
}

void oxReplace(RVObject& record, const char* scope, const char* name, bool value) {
    oxEraseAll(record, scope, name);
    record.addBooleanValue(name, value, scope);
}

// Attributes that carry secrets: passwords never reach a trace line and are wiped from a record
// before it is released.
#pragma once

#include "runtime/names/rvobject.h"
#include "runtime/names/rvobject_impl.h"

#include <string_view>

// Named like a password: "pwd", "password", "resourcepassword", "passwd", in any case.
bool isSecretAttribute(std::string_view name);

// A record with the boolean "obfuscate" set carries its "value" strings as secrets too (values
// a configuration file keeps protected).
bool isSecretIn(const RVObject::Impl::Record& record, std::string_view name);

// Overwrites in place every text value of such attributes, in object and in every record it
// holds, so that a password does not outlive the command that carried it.
void wipeSecrets(RVObject& object);

#include "runtime/names/secrets.h"

#include "runtime/names/rvobject_impl.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <string>

bool isSecretAttribute(std::string_view name) {
    std::string n(name);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto endsWith = [&](std::string_view t) {
        return n.size() >= t.size() && n.compare(n.size() - t.size(), t.size(), t) == 0;
    };
    // The name is lowercased first, so "PWD" counts; "password" and "passwd" match anywhere in it,
    // "pwd" only as a suffix: "SavedPwd" is a secret, "pwdHint" is not.
    return n.find("password") != std::string::npos || n.find("passwd") != std::string::npos || endsWith("pwd");
}

bool isSecretIn(const RVObject::Impl::Record& record, std::string_view name) {
    if (isSecretAttribute(name)) return true;
    if (name != "value") return false;
    for (const RVObject::Impl::Attr& a : record.attrs())
        if (a.kind == RVObject::Kind::Boolean && a.name == "obfuscate")
            for (std::uint32_t v : a.numbers())
                if (v) return true;
    return false;
}

namespace {

void wipeRecord(RVObject::Impl::Record& record) {
    for (RVObject::Impl::Attr& a : record.attrs()) {
        if (a.kind == RVObject::Kind::Object) {
            // Recurses into nested objects whatever the attribute's name.
            for (RVObject& nested : a.objects()) wipeSecrets(nested);
        } else if (a.kind == RVObject::Kind::String && isSecretIn(record, a.name)) {
            for (std::string& value : a.strings())
                if (!value.empty()) OPENSSL_cleanse(value.data(), value.size());
        }
    }
}

}  // namespace

void wipeSecrets(RVObject& object) {
    RVObject::Impl& impl = object.impl();
    wipeRecord(impl.main);
    for (auto& scope : impl.scopes) wipeRecord(scope.second);
}

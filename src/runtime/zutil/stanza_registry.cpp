/*
 * Keeps one RVStanzaFileProperties per canonical file name in a process-wide map created on first
 * use. getRegisteredPropertiesFor looks up the canonical name under the registry mutex. It either
 * returns the existing object, reloading it for flag 1 unless it holds unsaved changes, or builds,
 * optionally loads, and registers a new one. The overriding load refuses to point a registered
 * object at another file.
 */
#include "runtime/zutil/stanza_registry.h"

#include "runtime/zutil/stanza_file_io.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

struct Registry {
    std::mutex mu;  // held while a file is first read, so no file is ever registered twice
    std::map<std::string, std::unique_ptr<RVStanzaFileProperties>> files;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

RVStanzaFileProperties* RVStanzaFileProperties::getRegisteredPropertiesFor(const char* fileName, int flag) {
    if (!fileName) throw ZInvalidParameterException_6_0("file name is NULL");
    if (flag != 0 && flag != 1) throw ZInvalidParameterException_6_0("registry flag must be 0 or 1");
    const std::string canonical = oxrt::stanza::canonicalFileName(fileName);
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.mu);
    auto it = r.files.find(canonical);
    if (it != r.files.end()) {
        if (flag == 1) it->second->reloadUnlessModified();
        return it->second.get();
    }
    auto fresh = std::make_unique<RVStanzaFileProperties>(fileName);
    // Loading comes before registeredAs_ is set and before emplace, so a throw destroys fresh and
    // nothing is registered.
    if (flag == 1) fresh->ZStanzaFileProperties_6_0::load(fileName);
    fresh->registeredAs_ = canonical;
    return r.files.emplace(canonical, std::move(fresh)).first->second.get();
}

void RVStanzaFileProperties::load(const char* fileName) {
    // Objects with an empty registeredAs_, made by callers themselves, may load any file; a NULL
    // name goes straight to the base load.
    if (fileName && !registeredAs_.empty() && oxrt::stanza::canonicalFileName(fileName) != registeredAs_)
        throw ZInvalidParameterException_6_0(std::string("registered properties of ") + registeredAs_ +
                                             " cannot load " + fileName);
    ZStanzaFileProperties_6_0::load(fileName);
}

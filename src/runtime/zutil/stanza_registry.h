// RVStanzaFileProperties: the product's stanza files, and the registry that hands out one shared
// properties object per file, so that every part of a process that opens a configuration file
// sees and edits the same values.
#pragma once

#include "runtime/zutil/stanza_file_properties.h"

#include <string>

class RVStanzaFileProperties : public ZStanzaFileProperties_6_0 {
public:
    RVStanzaFileProperties() = default;
    explicit RVStanzaFileProperties(const char* fileName) : ZStanzaFileProperties_6_0(fileName) {}

    // The registry's object for fileName; thread-safe. One object per file whatever the spelling
    // of its path (relative, "..", symbolic links); the registry owns it and it lives as long as
    // the process: callers never delete it.
    //   flag 1: read the file now — the first time, and again on every later call while the
    //           object holds no unsaved changes (unsaved changes are kept as they are). A file
    //           that cannot be read throws ZPropertiesIOException_6_0, one that does not parse
    //           ZPropertiesInvalidDataException_6_0; a file that never loaded is not registered.
    //   flag 0: do not read the file; a new object starts empty, bound to the file.
    // A NULL name or another flag throws ZInvalidParameterException_6_0.
    static RVStanzaFileProperties* getRegisteredPropertiesFor(const char* fileName, int flag);

    // A registered object stays bound to its file: loading another file into it throws
    // ZInvalidParameterException_6_0.
    void load(const char* fileName) override;
    using ZStanzaFileProperties_6_0::load;

private:
    std::string registeredAs_;  // canonical file name; empty for an object of the caller's own
};

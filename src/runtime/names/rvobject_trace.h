// Writing a record's attributes to the trace, one line per value, nested objects indented.
#pragma once

#include "runtime/names/rvobject.h"
#include "runtime/svc/trace.h"

struct RVTraceSink {
    rv_svc_handle_t* handle;
    unsigned sub;
    int level;
};

// Writes header (as given) and then every attribute of every scope. The caller has tested the
// level. Text values of attributes that carry secrets are written as "***".
void rvobject_trace(const RVObject& object, const RVTraceSink& sink, const char* header);

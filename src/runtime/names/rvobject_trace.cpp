/*
 * Formats an RVObject into trace lines. rvobject_trace writes the header, then a Writer walks the
 * main record and each scope, going into nested objects with two more spaces of indent per level.
 * Every line goes through RV_TRACE_LINE, which pads indent spaces in front and sends the line with
 * the sink's handle, sub and level.
 */
#include "runtime/names/rvobject_trace.h"

#include "runtime/names/rvobject_impl.h"
#include "runtime/names/secrets.h"

#include <string>

// One trace line at an indentation; the format stays a literal so that its arguments are checked.
#define RV_TRACE_LINE(indent, fmt, ...)                                                                 \
    rv_svc__debug_utf8_withfile(sink_.handle, __FILE__, __LINE__, sink_.sub, sink_.level, "%*s" fmt, (indent), "" \
                                __VA_OPT__(, ) __VA_ARGS__)

namespace {

class Writer {
public:
    explicit Writer(const RVTraceSink& sink) : sink_(sink) {}

    // Masking is decided per attribute against the record that holds it, so each nested object's
    // records get their own checks.
    void record(const RVObject::Impl::Record& r, int indent) {
        for (const auto& a : r.attrs()) attribute(a, isSecretIn(r, a.name), indent);
    }

    void object(const RVObject& o, int indent) {
        record(o.impl().main, indent);
        for (const auto& s : o.impl().scopes) {
            RV_TRACE_LINE(indent, "scope \"%s\":\n", s.first.c_str());
            record(s.second, indent + 2);
        }
    }

private:
    void attribute(const RVObject::Impl::Attr& a, bool secret, int indent) {
        using Kind = RVObject::Kind;
        std::size_t n = a.count();
        // An attribute with no values, as left by an empty array add, still gets one line.
        if (n == 0) RV_TRACE_LINE(indent, "%s = (no values)\n", a.name.c_str());
        for (std::size_t i = 0; i < n; ++i) {
            // Labels are indexed only for several values: "ids" with three values prints ids[0] to
            // ids[2], while a single value prints just ids.
            std::string label = n > 1 ? a.name + "[" + std::to_string(i) + "]" : a.name;
            const char* l = label.c_str();
            switch (a.kind) {
                case Kind::String:
                    // Only text values are masked; integers, booleans and attribute lists print as
                    // they are, and nested objects apply masking within their own records.
                    RV_TRACE_LINE(indent, "%s = \"%s\"\n", l, secret ? "***" : a.strings()[i].c_str());
                    break;
                case Kind::Integer: RV_TRACE_LINE(indent, "%s = %u (0x%x)\n", l, a.numbers()[i], a.numbers()[i]); break;
                case Kind::Boolean: RV_TRACE_LINE(indent, "%s = %s\n", l, a.numbers()[i] ? "true" : "false"); break;
                case Kind::Object:
                    RV_TRACE_LINE(indent, "%s = {\n", l);
                    object(a.objects()[i], indent + 2);
                    RV_TRACE_LINE(indent, "}\n");
                    break;
                case Kind::AttrList: attrList(l, a.lists()[i], indent); break;
            }
        }
    }

    // One summary line, then one line per value of each entry, two spaces deeper. Buffers and
    // protected objects show only their size, and an entry with no values prints nothing.
    void attrList(const char* label, const AznAttrList& list, int indent) {
        RV_TRACE_LINE(indent, "%s = attribute list of %zu entries\n", label, list.size());
        for (const AznAttrEntry& e : list.entries()) {
            for (const AznAttrValue& v : e.values) {
                const char* name = e.name.c_str();
                switch (v.type) {
                    case AznValueType::String: RV_TRACE_LINE(indent + 2, "%s: '%s'\n", name, v.bytes.c_str()); break;
                    case AznValueType::Buffer: RV_TRACE_LINE(indent + 2, "%s: buffer of %zu bytes\n", name, v.size()); break;
                    case AznValueType::Pobj:
                        RV_TRACE_LINE(indent + 2, "%s: protected object of %zu bytes\n", name, v.size());
                        break;
                    case AznValueType::ULong: RV_TRACE_LINE(indent + 2, "%s: ulong 0x%lx\n", name, v.ulong); break;
                }
            }
        }
    }

    RVTraceSink sink_;
};

}  // namespace

void rvobject_trace(const RVObject& object, const RVTraceSink& sink, const char* header) {
    // header is passed as the argument to "%s", so any % in it prints literally. It is not
    // indented, no newline is added, and top-level attributes start at indent 2.
    if (header) rv_svc__debug_utf8_withfile(sink.handle, __FILE__, __LINE__, sink.sub, sink.level, "%s", header);
    Writer(sink).object(object, 2);
}

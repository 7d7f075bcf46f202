/*
 * Address-based defaults for ZObject_6_0: hash and compare derive from the object's address, so
 * distinct objects are never equal, whatever their contents.
 */
#include <oxadmin/zutil.h>

#include <functional>

ZObject_6_0::~ZObject_6_0() = default;

unsigned long ZObject_6_0::hash() const {
    return static_cast<unsigned long>(std::hash<const void*>{}(this));
}

int ZObject_6_0::compare(const ZObject_6_0& other) const {
    std::less<const void*> less;
    if (less(this, &other)) return -1;
    return less(&other, this) ? 1 : 0;
}

bool ZObject_6_0::equals(const ZObject_6_0& other) const { return compare(other) == 0; }

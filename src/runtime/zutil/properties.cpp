/*
 * Out-of-line definition of the properties interface's virtual destructor.
 */
#include "runtime/zutil/properties.h"

ZProperties_6_0::~ZProperties_6_0() = default;

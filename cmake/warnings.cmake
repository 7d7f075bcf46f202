# Warnings are errors in our own code.
set(OXADMIN_WARNINGS
  -Wall -Wextra -Wpedantic -Werror
  -Wshadow -Wnon-virtual-dtor -Wcast-align -Wformat=2 -Wformat-security
  -Wnull-dereference -Wdouble-promotion -Wimplicit-fallthrough)

# GCC 12 at -O3 (Release) reports overlaps, overflows and null dereferences inside the standard
# library's own string, vector and algorithm code that cannot happen (GCC bugs 105329, 105651,
# fixed in 13): they stay warnings there, not errors. Every other build keeps them errors.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND OXADMIN_WARNINGS
    $<$<CONFIG:Release>:-Wno-error=restrict>
    $<$<CONFIG:Release>:-Wno-error=stringop-overflow>
    $<$<CONFIG:Release>:-Wno-error=null-dereference>)
endif()

function(oxadmin_warnings target)
  target_compile_options(${target} PRIVATE ${OXADMIN_WARNINGS})
endfunction()

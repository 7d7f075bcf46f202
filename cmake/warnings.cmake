# Warnings are errors in our own code.
set(OXADMIN_WARNINGS
  -Wall -Wextra -Wpedantic -Werror
  -Wshadow -Wnon-virtual-dtor -Wcast-align -Wformat=2 -Wformat-security
  -Wnull-dereference -Wdouble-promotion -Wimplicit-fallthrough)

function(oxadmin_warnings target)
  target_compile_options(${target} PRIVATE ${OXADMIN_WARNINGS})
endfunction()

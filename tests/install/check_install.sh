#!/usr/bin/env bash
# Installs the build into a fresh prefix and builds a small C program against it, once with
# pkg-config and once with CMake's find_package(oxadmin); both programs must run.
# usage: check_install.sh BUILD_DIR SOURCE_DIR WORK_DIR [EXTRA_CFLAGS...]
set -euo pipefail
build=$1 src=$2 work=$3; shift 3
extra=("$@")
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail() { echo "check_install: $*" >&2; exit 1; }
libdir=$(dirname "$(find "$prefix" -name 'liboxadmin.so.1' | head -1)")
[ -n "$libdir" ] && [ -e "$libdir/liboxadmin.so.1" ] || fail "no liboxadmin.so.1"
[ -L "$libdir/liboxadmin.so.1" ] || fail "liboxadmin.so.1 is not the soname link"
[ -L "$libdir/liboxadmin.so" ] || fail "no development link liboxadmin.so"
grep -q 'SONAME.*liboxadmin.so.1' <<<"$(readelf -d "$libdir/liboxadmin.so.1")" || fail "wrong soname"
for f in include/oxadmin/oxadmin.h include/oxadmin/azn.h include/oxadmin/export.h include/oxadmin/decision.h \
         bin/oxadmin sbin/oxmgrd share/man/man1/oxadmin.1 share/man/man3/oxadmin.3 share/man/man8/oxmgrd.8 \
         share/doc/oxadmin/oxmgrd.md share/doc/oxadmin/server-guide.md lib/systemd/system/oxmgrd.service; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ -e "$libdir/pkgconfig/oxadmin.pc" ] || fail "no oxadmin.pc"
[ -e "$libdir/cmake/oxadmin/oxadminConfig.cmake" ] || fail "no CMake package"

# Both tools answer --version without any environment (the tool finds the library by its rpath).
grep -qx 'oxadmin [0-9]*\.[0-9]*\.[0-9]*' <<<"$("$prefix/bin/oxadmin" --version)" || fail "oxadmin --version"
grep -qx 'oxmgrd [0-9]*\.[0-9]*\.[0-9]*' <<<"$("$prefix/sbin/oxmgrd" --version)" || fail "oxmgrd --version"

# The unit is valid for systemd (when its analyzer is here), run from this tree's oxmgrd.
if command -v systemd-analyze >/dev/null 2>&1; then
  unit=$work/oxmgrd.service
  sed "s#^\(Exec[A-Za-z]*=\)[^ ]*/oxmgrd #\1$prefix/sbin/oxmgrd #" "$prefix/lib/systemd/system/oxmgrd.service" >"$unit"
  grep -q "^ExecStart=$prefix/sbin/oxmgrd serve " "$unit" || fail "the unit does not run oxmgrd serve"
  out=$(systemd-analyze verify --man=no "$unit" 2>&1) || fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
fi

# pkg-config, from a copy of the tree elsewhere: the .pc file finds its prefix where it lies.
moved=$work/moved
cp -a "$prefix" "$moved"
mlibdir=${libdir/#$prefix/$moved}
export PKG_CONFIG_PATH=$mlibdir/pkgconfig
[ "$(pkg-config --modversion oxadmin)" = "$("$prefix/sbin/oxmgrd" --version | cut -d' ' -f2)" ] || fail "pkg-config version"
# shellcheck disable=SC2046
cc -std=c99 -pedantic -Wall -Wextra -Werror "${extra[@]}" -o "$work/consumer-pc" "$src/consumer.c" \
  $(pkg-config --cflags --libs oxadmin)
LD_LIBRARY_PATH=$mlibdir "$work/consumer-pc" || fail "the pkg-config consumer failed"

# CMake's package.
cmake -S "$src" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="${extra[*]}" \
  >"$work/cmake-configure.log" || { cat "$work/cmake-configure.log"; fail "find_package(oxadmin)"; }
cmake --build "$work/cmake-build" >"$work/cmake-build.log" || { cat "$work/cmake-build.log"; fail "CMake build"; }
"$work/cmake-build/consumer" || fail "the CMake consumer failed"
echo "check_install: ok"

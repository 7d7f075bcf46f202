#!/usr/bin/env bash
# Usage: check_exports.sh LIBRARY "Class1 Class2 ..." ["f(int)|g(char const*)"]
# Fails when the library's dynamic symbol table defines anything outside the public interface.
# (grep -q reads from a here-string, not a pipe: under pipefail, a grep that stops at its first
# match would fail the pipe whenever the writer gets SIGPIPE.)
set -euo pipefail
lib=$1
classes=$2
functions=${3:-}
[ -f "$lib" ] || { echo "no library $lib"; exit 2; }

alt=$(printf '%s|' $classes); alt=${alt%|}
allowed="^(oxadmin_[A-Za-z0-9_]+(\(.*\))?|azn_[A-Za-z0-9_]+|(vtable for |typeinfo for |typeinfo name for |non-virtual thunk to )?($alt)(::.*)?)\$"

syms=$(nm -D --defined-only --without-symbol-versions "$lib" | awk '$2 ~ /^[TDBRVWiu]$/ {print $3}' | grep -v '^OXADMIN_1$' | c++filt)
bad=$(printf '%s\n' "$syms" | grep -Ev "$allowed" || true)
# The listed free functions, compared as whole lines (their signatures hold regex characters).
if [ -n "$functions" ]; then
  IFS='|' read -r -a listed <<< "$functions"
  bad=$(printf '%s\n' "$bad" | grep -Fvx -f <(printf '%s\n' "${listed[@]}") || true)
  for f in "${listed[@]}"; do
    grep -Fqx -- "$f" <<<"$syms" || { echo "missing export: $f"; exit 1; }
  done
fi
count=$(printf '%s\n' "$syms" | grep -c . || true)
if [ -n "$bad" ]; then
  echo "unexpected exported symbols:"
  printf '%s\n' "$bad"
  exit 1
fi
for must in oxadmin_free oxadmin_response_getok oxadmin_rsp_dump_trace; do
  grep -qx -- "$must" <<<"$syms" || { echo "missing export: $must"; exit 1; }
done
soname=$(objdump -p "$lib" | awk '/SONAME/ {print $2}')
[ "$soname" = "liboxadmin.so.1" ] || { echo "soname is '$soname'"; exit 1; }
echo "exports ok: $count symbols, soname $soname"

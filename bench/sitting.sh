#!/usr/bin/env bash
# One sitting: the reference programs and our benchmarks on this machine, one after the other,
# under both placements, then the ratios (bench/ratios.py): the directory path beside the
# references, and the connection, access-check and oxacld figures beside their own baselines.
# Run it on a quiet machine, as root the first time (the references install their packages).
# See bench/README.md.
#
#   bench/sitting.sh                 # REPS=3 repetitions, build dir "build"
#   REPS=5 BUILD=build-rel OUT=/tmp/s bench/sitting.sh
#   STORES=sqlite bench/sitting.sh   # the directory benchmarks on SQLite only (default: sqlite postgresql)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
REPS=${REPS:-3}
OUT=${OUT:-/tmp/oxadmin-sitting}
STORES=${STORES:-sqlite postgresql}
ANCHORS=${ANCHORS:-../shared/anchors}
mkdir -p "$OUT"
rm -f "$OUT"/*.json "$OUT"/anchors.results

cmake --build "$BUILD" --target bench_directory bench_admin_roundtrip bench_connections bench_access \
  bench_decisions >/dev/null

echo "== references ($ANCHORS)"
# slapd's ports outside the ephemeral range: the references' connection benchmarks leave
# thousands of client ports in TIME-WAIT, and one of them can be the port slapd is to listen on.
LDAP_PORT=${LDAP_PORT:-20389} LDAPS_PORT=${LDAPS_PORT:-20636} \
  ANCHORS_WORK="$OUT/anchors" REPS=$REPS bash "$ANCHORS/run.sh" >"$OUT/anchors.log" 2>&1
cp "$(ls -t "$OUT"/anchors/results/run-*.results | head -1)" "$OUT/anchors.results"
# The references run their durable SQLite transactions unpinned only; a sync waited for on a
# pinned vCPU takes longer here, so the cpu0 rows are compared with the same program pinned.
rm -rf "$OUT/anchors/sqlite-cpu0" && mkdir -p "$OUT/anchors/sqlite-cpu0"
taskset -c 0 "$OUT/anchors/build/sqlite_bench" "$OUT/anchors/sqlite-cpu0" sqlite-full-cpu0 FULL 3 \
  >>"$OUT/anchors.results" 2>>"$OUT/anchors.log"

for placement in plain cpu0; do
  prefix=()
  [ "$placement" = cpu0 ] && prefix=(taskset -c 0)
  for bench in directory admin_roundtrip; do
    stores=sqlite
    [ "$bench" = directory ] && stores=$STORES
    for store in $stores; do
      name=$bench
      [ "$store" = postgresql ] && name=$bench-pg
      echo "== $name ($placement)"
      env ${store:+OXADMIN_TEST_STORE=$store} "${prefix[@]}" "$BUILD/bench/bench_$bench" \
        --benchmark_repetitions="$REPS" --benchmark_report_aggregates_only=true \
        --benchmark_out="$OUT/$name-$placement.json" --benchmark_out_format=json >/dev/null
    done
  done
  # Connections (10,000 held, 200 contexts) run once: each of their runs takes a minute. The access
  # checks repeat like the others; their engine-alone figure is of the same run, as oxmgrd's
  # access command is beside oxacld's decisions.
  for bench in connections access decisions; do
    reps=$REPS
    [ "$bench" = connections ] && reps=1
    echo "== $bench ($placement)"
    "${prefix[@]}" "$BUILD/bench/bench_$bench" --benchmark_repetitions="$reps" \
      --benchmark_report_aggregates_only=true \
      --benchmark_out="$OUT/$bench-$placement.json" --benchmark_out_format=json >/dev/null
  done
done

python3 bench/ratios.py "$OUT"

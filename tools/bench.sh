#!/usr/bin/env bash
# Runs every benchmark of build/citybus-bench, then prints every RATIO line
# and, after them, the ones over their target (or missing: a benchmark that
# failed or did not run). Exits 1 when any is, 0 when every ratio is within
# its target.
#
#   ./tools/bench.sh            the full run (about four minutes)
#   ./tools/bench.sh --quick    every ratio, with fewer repetitions and smaller
#                               runs (about 60 s on 4 cores); the same as
#                               CITYBUS_BENCH_QUICK=1
#
# Other arguments go to citybus-bench (a --benchmark_filter leaves the ratios
# it filters out missing). It runs on whichever cores it is given: pin it
# with taskset (taskset -c 11-14 ./tools/bench.sh --quick). Build first
# (cmake --build build); the start-up and window benchmarks spawn
# build/citybus, the window one under xvfb-run.
set -uo pipefail
cd "$(dirname "$0")/.."

args=()
for a in "$@"; do
  if [ "$a" = --quick ]; then
    export CITYBUS_BENCH_QUICK=1
  else
    args+=("$a")
  fi
done

bench=build/citybus-bench
if [ ! -x "$bench" ] || [ ! -x build/citybus ]; then
  echo "bench.sh: $bench or build/citybus is missing; build first (cmake --build build)" >&2
  exit 1
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" "${args[@]}" | tee "$out"
code=${PIPESTATUS[0]}

ratios=$(grep -E '^RATIO ' "$out" || true)
# RATIO <name> <value> target <target>: over when the value is above the
# target, or not a number at all ("missing").
over=$(printf '%s\n' "$ratios" | awk '$1 == "RATIO" && ($3 == "missing" || $3 + 0 > $5 + 0)')

echo
echo "== ratios"
if [ -n "$ratios" ]; then printf '%s\n' "$ratios"; else echo "(none: citybus-bench printed no RATIO line)"; fi
echo
echo "== over target"
if [ -n "$over" ]; then printf '%s\n' "$over"; else echo "none"; fi

if [ "$code" -ne 0 ] || [ -z "$ratios" ] || [ -n "$over" ]; then
  exit 1
fi
exit 0

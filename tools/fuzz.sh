#!/usr/bin/env bash
# Fuzzes every reader of outside input with libFuzzer for SECONDS each
# (default 60) and prints one line per target: executions and crashes.
#
#   ./tools/fuzz.sh [SECONDS]
#
# Environment: CITYBUS_FUZZ_JOBS targets at a time (default 4),
# CITYBUS_FUZZ_TARGETS a space-separated subset (default: all).
#
# Builds the fuzz preset (clang; installs clang and its fuzzer runtime when
# they are missing). Each target starts from its seed corpus
# (tests/fuzz/corpus/<target>) and its dictionary (tests/fuzz/dict), and
# keeps what it finds in build-fuzz/fuzz-runs/<time>/<target>/, never in the
# source tree: inputs that crash, leak, hang (10 s) or exhaust memory (2 GB)
# are written there, and a run that crashes starts again on the rest of its
# time. Every crash worth keeping becomes a corpus file with its fix. Exit
# code 1 when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: tools/fuzz.sh [SECONDS]" >&2
  exit 2
fi
jobs=${CITYBUS_FUZZ_JOBS:-4}
all=(level_file settings_file script mediation_document analytics_config crosspromo_list picture ad_sandbox lint plain_scan)
read -r -a targets <<< "${CITYBUS_FUZZ_TARGETS:-${all[*]}}"

tools/install_missing.sh fuzz clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

runs="build-fuzz/fuzz-runs/$(date -u +%Y%m%dT%H%M%SZ)"
mkdir -p "$runs"

# One target for its whole time: libFuzzer again after each crash.
fuzz_one() {
  local t=$1 bin="build-fuzz/fuzz/fuzz_$1" dir="$runs/$1"
  mkdir -p "$dir/corpus"
  local executions=0 crashes=0 start now left units dict=()
  [ -f "tests/fuzz/dict/$t.dict" ] && dict=(-dict="tests/fuzz/dict/$t.dict")
  start=$(date +%s)
  while :; do
    now=$(date +%s)
    left=$((seconds - (now - start)))
    [ "$left" -ge 1 ] || break
    if "$bin" -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix="$dir/" "${dict[@]}" "$dir/corpus" "tests/fuzz/corpus/$t" >"$dir/last.log" 2>&1; then
      :
    else
      crashes=$((crashes + 1))
    fi
    units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/last.log" | tail -1)
    executions=$((executions + ${units:-0}))
    cat "$dir/last.log" >>"$dir/fuzz.log"
  done
  printf '%-20s executions %12d  crashes %d\n' "$t" "$executions" "$crashes" >"$dir/summary"
}

for t in "${targets[@]}"; do
  if [ ! -x "build-fuzz/fuzz/fuzz_$t" ]; then
    printf '%-20s not built\n' "$t" >&2
    continue
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$t" &
done
wait

status=0
for t in "${targets[@]}"; do
  [ -f "$runs/$t/summary" ] || continue
  cat "$runs/$t/summary"
  grep -q 'crashes 0$' "$runs/$t/summary" || status=1
done
artefacts=$(find "$runs" -maxdepth 2 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
if [ -n "$artefacts" ]; then
  echo "inputs that failed (see fuzz.log beside each):"
  echo "$artefacts"
fi
exit $status

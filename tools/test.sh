#!/usr/bin/env bash
# Sets everything up (Debian packages, configure, build), runs the whole test
# suite, then builds the sanitizer preset (address and undefined-behaviour
# sanitizers) and runs every suite again under it, but for tests that add
# minutes there and run no code that other sanitized tests do not: the bot's
# autoplay of all twenty levels (tens of minutes; the other autoplay tests
# still run), the bot's levels through the collector (the game's uploads
# and the collector's code run in their own tests), the dashboard in
# Chromium, and the exactly-once fault run on ClickHouse (the same run on
# SQLite, and the ClickHouse store's figures, stay). Fails when a test
# fails or a sanitizer reports anything, in a test program or in a game
# binary a test started. Both builds treat compiler warnings as errors.
# Arguments go to both ctest runs.
#
# Environment: CITYBUS_SKIP_SANITIZERS=1 runs the default suite only.
set -euo pipefail
cd "$(dirname "$0")/.."
CITYBUS_WERROR=ON ./tools/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
status=0
ctest --test-dir build --output-on-failure -j "$jobs" "$@" || status=1
[ "${CITYBUS_SKIP_SANITIZERS:-0}" = 1 ] && exit $status

cmake --preset asan -DCITYBUS_WERROR=ON >/dev/null
cmake --build --preset asan
# Every report goes to a file of its own (log_path), whichever process wrote
# it and whatever its exit code was: a game binary's report cannot hide in a
# test that only reads the binary's output.
reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:log_exe_name=1:detect_leaks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:log_exe_name=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
unsanitized='^Autoplay\.TheBotCompletesEveryLevelInTurnWithinItsBudget$'
unsanitized+='|^Stores/CollectorE2E\.|^DashboardBrowser\.|^Stores/ExactlyOnce\..*/"clickhouse"$'
ctest --test-dir build-asan --output-on-failure -j "$jobs" -E "$unsanitized" "$@" || status=1

found=$(grep -l -E 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: ' "$reports"/* 2>/dev/null || true)
if [ -n "$found" ]; then
  echo "sanitizer reports:"
  for f in $found; do
    echo "== $f"
    head -c 20000 "$f"
  done
  status=1
fi
exit $status

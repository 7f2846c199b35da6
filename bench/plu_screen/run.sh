#!/usr/bin/env bash
# Runs bench_plu_screen against a throwaway PostgreSQL cluster (the tests' fixture script).
#   bench/plu_screen/run.sh [build folder] [rows ...]     e.g. run.sh build 100000 1000000
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
shift || true
[ $# -gt 0 ] || set -- 100000
info=$(mktemp -d /tmp/bench-pluscreen.XXXXXX)
trap '"$root/tests/support/pg-fixture.sh" stop "$info"; rm -rf "$info"' EXIT
"$root/tests/support/pg-fixture.sh" start "$info" >/dev/null
SUITE_TEST_INFO=$info QT_QPA_PLATFORM=offscreen "$build/bench/bench_plu_screen" "$@"

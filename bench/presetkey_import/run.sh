#!/usr/bin/env bash
# Runs bench_presetkey_import against a throwaway PostgreSQL cluster (the tests' fixture script).
#   bench/presetkey_import/run.sh [build folder] [lines ...]
# With PGHOST/PGPORT/PGUSER/PGDATABASE set, use that server instead: build/bench/bench_presetkey_import
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
shift || true
"$root/bench/support/run-on-cluster.sh" bench_pky "$build/bench/bench_presetkey_import" \
  "${@:-16000 400000}"

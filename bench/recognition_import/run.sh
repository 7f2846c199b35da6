#!/usr/bin/env bash
# Runs bench_recognition_import against a throwaway PostgreSQL cluster (the tests' fixture script).
#   bench/recognition_import/run.sh [build folder] [lines ...]
# With PGHOST/PGPORT/PGUSER/PGDATABASE set, use that server instead: build/bench/bench_recognition_import
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
"$root/bench/support/run-on-cluster.sh" bench_ai "$build/bench/bench_recognition_import" \
  "${@:2}"

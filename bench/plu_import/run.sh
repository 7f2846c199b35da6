#!/usr/bin/env bash
# Runs bench_plu_import against a throwaway PostgreSQL cluster (the tests' fixture script).
#   bench/plu_import/run.sh [build folder] [lines]
# With PGHOST/PGPORT/PGUSER/PGDATABASE set, use that server instead: build/bench/bench_plu_import
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
"$root/bench/support/run-on-cluster.sh" bench_plu "$build/bench/bench_plu_import" "${2:-100000}"

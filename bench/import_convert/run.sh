#!/usr/bin/env bash
# Runs bench_import_convert against a throwaway PostgreSQL cluster (the tests' fixture script).
#   bench/import_convert/run.sh [build folder]
# With PGHOST/PGPORT/PGUSER/PGDATABASE set, use that server instead: build/bench/bench_import_convert
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
"$root/bench/support/run-on-cluster.sh" bench_import "$build/bench/bench_import_convert"

#!/usr/bin/env bash
# Runs bench_photo_match against a throwaway PostgreSQL cluster (the tests' fixture script).
#   bench/photo_match/run.sh [build folder] [rounds] [lines ...]   (default: 3 rounds, 2000 10000)
# With PGHOST/PGPORT/PGUSER/PGDATABASE set, use that server instead: build/bench/bench_photo_match
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
"$root/bench/support/run-on-cluster.sh" bench_photo "$build/bench/bench_photo_match" "${@:2}"

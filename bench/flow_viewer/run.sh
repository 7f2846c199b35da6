#!/usr/bin/env bash
# Runs bench_flow_viewer against a throwaway PostgreSQL cluster (the tests' fixture script).
#   bench/flow_viewer/run.sh [build folder] [rows]
# With PGHOST/PGPORT/PGUSER/PGDATABASE set, use that server instead: build/bench/bench_flow_viewer
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
QT_QPA_PLATFORM=offscreen "$root/bench/support/run-on-cluster.sh" bench_flow \
  "$build/bench/bench_flow_viewer" "${2:-1000000}"

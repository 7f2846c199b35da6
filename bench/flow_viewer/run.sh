#!/usr/bin/env bash
# Runs bench_flow_viewer against a throwaway PostgreSQL cluster (the tests' fixture script).
#   bench/flow_viewer/run.sh [build folder] [rows]
# With PGHOST/PGPORT/PGUSER/PGDATABASE set, use that server instead: build/bench/bench_flow_viewer
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
info=$(mktemp -d /tmp/bench-flow.XXXXXX)
trap '"$root/tests/support/pg-fixture.sh" stop "$info"; rm -rf "$info"' EXIT
"$root/tests/support/pg-fixture.sh" start "$info" >/dev/null
# shellcheck disable=SC1091
. "$info/pg.env"
"$PGBIN_DIR/createdb" -h "$PGHOST_ADDR" -p "$PGPORT_NR" -U "$PGUSER_NAME" bench_flow
PGHOST=$PGHOST_ADDR PGPORT=$PGPORT_NR PGUSER=$PGUSER_NAME PGDATABASE=bench_flow \
  QT_QPA_PLATFORM=offscreen "$build/bench/bench_flow_viewer" "$rows"

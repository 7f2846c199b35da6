#!/usr/bin/env bash
# Runs bench_plu_import against a throwaway PostgreSQL cluster (the tests' fixture script).
#   bench/plu_import/run.sh [build folder] [lines]
# With PGHOST/PGPORT/PGUSER/PGDATABASE set, use that server instead: build/bench/bench_plu_import
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
lines=${2:-100000}
info=$(mktemp -d /tmp/bench-plu.XXXXXX)
trap '"$root/tests/support/pg-fixture.sh" stop "$info"; rm -rf "$info"' EXIT
"$root/tests/support/pg-fixture.sh" start "$info" >/dev/null
# shellcheck disable=SC1091
. "$info/pg.env"
"$PGBIN_DIR/createdb" -h "$PGHOST_ADDR" -p "$PGPORT_NR" -U "$PGUSER_NAME" bench_plu
PGHOST=$PGHOST_ADDR PGPORT=$PGPORT_NR PGUSER=$PGUSER_NAME PGDATABASE=bench_plu \
  "$build/bench/bench_plu_import" "$lines"

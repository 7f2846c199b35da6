#!/usr/bin/env bash
# Runs bench_recognition_import against a throwaway PostgreSQL cluster (the tests' fixture script).
#   bench/plu_import/run.sh [build folder] [lines]
# With PGHOST/PGPORT/PGUSER/PGDATABASE set, use that server instead: build/bench/bench_recognition_import
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
lines=${2:-20000}
info=$(mktemp -d /tmp/bench-ai.XXXXXX)
trap '"$root/tests/support/pg-fixture.sh" stop "$info"; rm -rf "$info"' EXIT
"$root/tests/support/pg-fixture.sh" start "$info" >/dev/null
# shellcheck disable=SC1091
. "$info/pg.env"
"$PGBIN_DIR/createdb" -h "$PGHOST_ADDR" -p "$PGPORT_NR" -U "$PGUSER_NAME" bench_ai
PGHOST=$PGHOST_ADDR PGPORT=$PGPORT_NR PGUSER=$PGUSER_NAME PGDATABASE=bench_ai \
  "$build/bench/bench_recognition_import" "$lines"

#!/usr/bin/env bash
# Runs bench_import_convert against a throwaway PostgreSQL cluster (the tests' fixture script).
#   bench/import_convert/run.sh [build folder]
# With PGHOST/PGPORT/PGUSER/PGDATABASE set, use that server instead: build/bench/bench_import_convert
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
info=$(mktemp -d /tmp/bench-import.XXXXXX)
trap '"$root/tests/support/pg-fixture.sh" stop "$info"; rm -rf "$info"' EXIT
"$root/tests/support/pg-fixture.sh" start "$info" >/dev/null
# shellcheck disable=SC1091
. "$info/pg.env"
"$PGBIN_DIR/createdb" -h "$PGHOST_ADDR" -p "$PGPORT_NR" -U "$PGUSER_NAME" bench_import
PGHOST=$PGHOST_ADDR PGPORT=$PGPORT_NR PGUSER=$PGUSER_NAME PGDATABASE=bench_import \
  "$build/bench/bench_import_convert"

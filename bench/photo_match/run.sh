#!/usr/bin/env bash
# Runs bench_photo_match against a throwaway PostgreSQL cluster (the tests' fixture script).
#   bench/photo_match/run.sh [build folder] [lines] [rounds]
# With PGHOST/PGPORT/PGUSER/PGDATABASE set, use that server instead: build/bench/bench_photo_match
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
lines=${2:-10000}
rounds=${3:-3}
info=$(mktemp -d /tmp/bench-photo.XXXXXX)
trap '"$root/tests/support/pg-fixture.sh" stop "$info"; rm -rf "$info"' EXIT
"$root/tests/support/pg-fixture.sh" start "$info" >/dev/null
# shellcheck disable=SC1091
. "$info/pg.env"
"$PGBIN_DIR/createdb" -h "$PGHOST_ADDR" -p "$PGPORT_NR" -U "$PGUSER_NAME" bench_photo
PGHOST=$PGHOST_ADDR PGPORT=$PGPORT_NR PGUSER=$PGUSER_NAME PGDATABASE=bench_photo \
  "$build/bench/bench_photo_match" "$lines" "$rounds"

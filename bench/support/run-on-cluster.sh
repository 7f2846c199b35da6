#!/usr/bin/env bash
# Runs a benchmark against a throwaway PostgreSQL cluster (the tests' fixture script) with a
# fresh database of the given name, the connection in PGHOST/PGPORT/PGUSER/PGDATABASE.
#   bench/support/run-on-cluster.sh <database> <program> [arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
database=$1
shift
info=$(mktemp -d "/tmp/$database.XXXXXX")
trap '"$root/tests/support/pg-fixture.sh" stop "$info"; rm -rf "$info"' EXIT
"$root/tests/support/pg-fixture.sh" start "$info" >/dev/null
# shellcheck disable=SC1091
. "$info/pg.env"
"$PGBIN_DIR/createdb" -h "$PGHOST_ADDR" -p "$PGPORT_NR" -U "$PGUSER_NAME" "$database"
PGHOST=$PGHOST_ADDR PGPORT=$PGPORT_NR PGUSER=$PGUSER_NAME PGDATABASE=$database "$@"

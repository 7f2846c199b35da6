#!/usr/bin/env bash
# Creates the suite's own PostgreSQL cluster in the program folder when it is missing
# (port 54320, database kvscaledb, account of config.ini's DB defaults), applies the schema of
# every subsystem (idempotent) and writes the DB section of config.ini when the file is new.
#   setup-db.sh <program folder>
set -euo pipefail
app=${1:?program folder}
app=$(cd "$app" && pwd)
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$pgbin/initdb" ] || { echo "PostgreSQL server (postgresql-15) is not installed" >&2; exit 1; }

owner=$(id -un)
if [ "$(id -u)" = 0 ]; then
  owner=postgres
  # The server runs as postgres: every folder above the cluster must be reachable by that user.
  d=$app
  while [ "$d" != / ]; do
    runuser -u postgres -- test -x "$d" || { echo "$d is not reachable by the postgres user; choose another KORVANE_HOME" >&2; exit 1; }
    d=$(dirname "$d")
  done
fi
as_owner() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

if [ ! -f "$app/pgdata/PG_VERSION" ]; then
  echo "creating the database cluster in $app/pgdata"
  mkdir -p "$app/pgdata" "$app/run"
  [ "$(id -u)" = 0 ] && chown postgres: "$app/pgdata" "$app/run"
  chmod 700 "$app/pgdata"
  as_owner "$pgbin/initdb" -D "$app/pgdata" -U "$owner" --auth-local=peer --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >/dev/null
fi

[ -f "$app/StartPostgre.sh" ] || install -m 755 "$(dirname "$0")/../core/dm/StartPostgre.sh" "$app/StartPostgre.sh"
sh "$app/StartPostgre.sh"

psql_su() { PGOPTIONS="-c client_min_messages=warning" as_owner "$pgbin/psql" -X -q -v ON_ERROR_STOP=1 -h "$app/run" -p 54320 -U "$owner" "$@"; }

# The account and database of config.ini's DB defaults.
if ! psql_su -d postgres -tAc "select 1 from pg_roles where rolname='dolvex'" | grep -q 1; then
  psql_su -d postgres -c "create role dolvex login"
fi
if ! psql_su -d postgres -tAc "select 1 from pg_database where datname='kvscaledb'" | grep -q 1; then
  psql_su -d postgres -c "create database kvscaledb owner dolvex encoding 'UTF8' template template0"
fi

# The embedded cluster gets a password of its own, never the well-known default: set on the role
# through standard input and written into config.ini sealed (kvconfig), never on a command line.
if [ ! -f "$app/config.ini" ] || ! grep -qiE '^[[:space:]]*PASSWORD[[:space:]]*=' "$app/config.ini"; then
  if [ ! -f "$app/config.ini" ] || grep -qiE '^[[:space:]]*PORT[[:space:]]*=[[:space:]]*54320' "$app/config.ini"; then
    pw=$(head -c 24 /dev/urandom | base64 | tr -d '/+=\n')
    printf "alter role dolvex password '%s';\n" "$pw" | psql_su -d postgres >/dev/null
    (umask 077; printf '%s\n' "$pw" | "$app/kvconfig" "$app/config.ini" 127.0.0.1 54320 kvscaledb dolvex)
    unset pw
  fi
fi

schema_dir=$app/schema
{
  echo "set role dolvex;"
  while read -r folder; do
    if [ -n "$folder" ] && [ -f "$schema_dir/$folder.sql" ]; then cat "$schema_dir/$folder.sql"; fi
  done <"$schema_dir/schema-order.txt"
} | psql_su -d kvscaledb -1 >/dev/null

echo "database ready: kvscaledb on 127.0.0.1:54320"

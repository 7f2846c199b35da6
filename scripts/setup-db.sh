#!/usr/bin/env bash
# Creates the suite's own PostgreSQL cluster in the program folder when it is missing
# (database kvscaledb, account of config.ini's DB defaults), starts it, applies the schema of
# every subsystem (idempotent) and writes the DB section of config.ini when the file is new or
# the cluster moves to another port.
#   [KORVANE_DB_PORT=port] setup-db.sh <program folder>
# The port: KORVANE_DB_PORT, else the PORT config.ini holds, else 54320.
set -euo pipefail
app=${1:?program folder}
app=$(cd "$app" && pwd)

# A key of config.ini (names without regard to case, blanks and CR ignored, the first key wins).
ini_get() {
  [ -f "$app/config.ini" ] || return 0
  tr -d '\r' <"$app/config.ini" | awk -v sec="$1" -v key="$2" '
    /^[ \t]*\[/ { s = $0; gsub(/^[ \t]*\[[ \t]*|[ \t]*\].*$/, "", s); in_sec = (toupper(s) == toupper(sec)); next }
    in_sec && !done {
      i = index($0, "="); if (i == 0) next
      k = substr($0, 1, i - 1); gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (toupper(k) != toupper(key)) next
      v = substr($0, i + 1); gsub(/^[ \t]+|[ \t]+$/, "", v); print v; done = 1
    }'
}
valid_port() { [[ $1 =~ ^[0-9]{1,5}$ ]] && ((10#$1 >= 1 && 10#$1 <= 65535)); }

config_port=$(ini_get DB PORT)
if [ -n "${KORVANE_DB_PORT:-}" ]; then
  valid_port "$KORVANE_DB_PORT" || { echo "KORVANE_DB_PORT=$KORVANE_DB_PORT is not a port (1-65535)" >&2; exit 1; }
  port=$((10#$KORVANE_DB_PORT))
elif valid_port "$config_port"; then
  port=$((10#$config_port))
else
  port=54320
fi
# config.ini names the embedded cluster when every key of its DB section is missing or the
# default (the programs' defaults: 127.0.0.1, database kvscaledb, account dolvex).
embedded_config() {
  local v
  v=$(ini_get DB ServerIP); [ -z "$v" ] || [ "$v" = 127.0.0.1 ] || [ "$v" = localhost ] || return 1
  v=$(ini_get DB DATABASE); [ -z "$v" ] || [ "$v" = kvscaledb ] || return 1
  v=$(ini_get DB UID); [ -z "$v" ] || [ "$v" = dolvex ] || return 1
}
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

# The suite's start script is replaced by its new version; a shop's own script is kept.
if [ ! -f "$app/StartPostgre.sh" ] \
  || sed -n 2p "$app/StartPostgre.sh" | grep -q "^# Starts the suite's own PostgreSQL cluster"; then
  install -m 755 "$(dirname "$0")/../core/dm/StartPostgre.sh" "$app/StartPostgre.sh"
fi
# Another program on the port: say so before the server's own, less clear, failure.
if [ "$(sed -n 4p "$app/pgdata/postmaster.pid" 2>/dev/null)" != "$port" ] \
  && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "port $port is taken by another program: choose another port for the database with" >&2
  echo "KORVANE_DB_PORT, e.g. KORVANE_DB_PORT=54321 bash scripts/run.sh" >&2
  exit 1
fi
sh "$app/StartPostgre.sh" "$port"

psql_su() { PGOPTIONS="-c client_min_messages=warning" as_owner "$pgbin/psql" -X -q -v ON_ERROR_STOP=1 -h "$app/run" -p "$port" -U "$owner" "$@"; }

# The account and database of config.ini's DB defaults.
if ! psql_su -d postgres -tAc "select 1 from pg_roles where rolname='dolvex'" | grep -q 1; then
  psql_su -d postgres -c "create role dolvex login"
fi
if ! psql_su -d postgres -tAc "select 1 from pg_database where datname='kvscaledb'" | grep -q 1; then
  psql_su -d postgres -c "create database kvscaledb owner dolvex encoding 'UTF8' template template0"
fi

# The embedded cluster gets a password of its own, never the well-known default: set on the role
# through standard input and written into config.ini sealed (kvconfig), never on a command line.
# Written when config.ini is new, names the embedded cluster without a password, or names it on
# another port than the one it now runs on; a DB section that names another server is the shop's.
write_config=0
if [ ! -f "$app/config.ini" ]; then
  write_config=1
elif embedded_config; then
  if [ -z "$(ini_get DB PASSWORD)" ] || [ "$config_port" != "$port" ]; then write_config=1; fi
elif [ -n "${KORVANE_DB_PORT:-}" ]; then
  echo "config.ini's DB section names another server: left as it is (the embedded database runs on port $port)" >&2
fi
if [ $write_config = 1 ]; then
  pw=$(head -c 24 /dev/urandom | base64 | tr -d '/+=\n')
  printf "alter role dolvex password '%s';\n" "$pw" | psql_su -d postgres >/dev/null
  (umask 077; printf '%s\n' "$pw" | "$app/kvconfig" "$app/config.ini" 127.0.0.1 "$port" kvscaledb dolvex)
  unset pw
fi

schema_dir=$app/schema
{
  echo "set role dolvex;"
  while read -r folder; do
    if [ -n "$folder" ] && [ -f "$schema_dir/$folder.sql" ]; then cat "$schema_dir/$folder.sql"; fi
  done <"$schema_dir/schema-order.txt"
} | psql_su -d kvscaledb -1 >/dev/null

echo "database ready: kvscaledb on 127.0.0.1:$port"

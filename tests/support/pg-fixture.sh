#!/usr/bin/env bash
# Throwaway PostgreSQL cluster for the database tests.
#   pg-fixture.sh start <infodir>   initdb in a fresh temporary folder, start on a free port,
#                                   write <infodir>/pg.env (host, port, user, data folder)
#   pg-fixture.sh stop <infodir>    stop the cluster and remove its folder
# As root the server runs as the postgres user (PostgreSQL refuses root), so the cluster lives
# under /tmp where that user can reach it.
set -euo pipefail
cmd=${1:?start|stop}
info=${2:?info folder}
mkdir -p "$info"
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$pgbin/initdb" ] || { echo "PostgreSQL server binaries not found (postgresql-15)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

free_port() {
  python3 - <<'PY'
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
}

case "$cmd" in
start)
  if [ -f "$info/pg.env" ]; then
    # shellcheck disable=SC1091
    . "$info/pg.env"
    if as_owner "$pgbin/pg_ctl" -D "$PGDATA_DIR" status >/dev/null 2>&1; then exit 0; fi
  fi
  dir=$(mktemp -d /tmp/suite-pg.XXXXXX)
  chmod 755 "$dir"
  [ "$(id -u)" = 0 ] && chown postgres: "$dir"
  as_owner "$pgbin/initdb" -D "$dir/data" -U suite --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  port=$(free_port)
  as_owner "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  cat >"$info/pg.env" <<EOT
PGHOST_ADDR=127.0.0.1
PGPORT_NR=$port
PGUSER_NAME=suite
PGDATA_DIR=$dir/data
PGSOCKET_DIR=$dir
PGBIN_DIR=$pgbin
EOT
  echo "test cluster on port $port in $dir"
  ;;
stop)
  [ -f "$info/pg.env" ] || exit 0
  # shellcheck disable=SC1091
  . "$info/pg.env"
  as_owner "$pgbin/pg_ctl" -D "$PGDATA_DIR" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$(dirname "$PGDATA_DIR")"
  rm -f "$info/pg.env"
  ;;
*) echo "usage: $0 start|stop <infodir>" >&2; exit 2 ;;
esac

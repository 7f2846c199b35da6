#!/bin/sh
# Starts the suite's own PostgreSQL cluster that lives beside the programs (folder pgdata).
# Run by every program of the suite at start; does nothing when the cluster is already running
# or when the shop points config.ini at a server of its own (no pgdata folder).
cd "$(dirname "$0")" || exit 1
[ -f pgdata/PG_VERSION ] || exit 0
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$pgbin/pg_ctl" ] || exit 1
owner=$(stat -c %U pgdata)
run() {
  if [ "$(id -u)" = 0 ] && [ "$owner" != root ]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}
run "$pgbin/pg_ctl" -D "$PWD/pgdata" status >/dev/null 2>&1 && exit 0
mkdir -p run && { [ "$(id -u)" != 0 ] || chown "$owner" run; }
exec_log="$PWD/pgdata/server.log"
run "$pgbin/pg_ctl" -D "$PWD/pgdata" -l "$exec_log" -w -t 30 \
  -o "-p 54320 -k $PWD/run -c listen_addresses=127.0.0.1" start >/dev/null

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
# Until the cluster accepts connections: after a power cut it replays its log first, and a
# program started at the same time as the one that started it must not connect before that.
ready() {
  i=0
  while [ $i -lt 60 ]; do
    "$pgbin/pg_isready" -q -h 127.0.0.1 -p 54320 -t 2 && return 0
    sleep 1
    i=$((i + 1))
  done
  return 1
}
if run "$pgbin/pg_ctl" -D "$PWD/pgdata" status >/dev/null 2>&1; then
  ready
  exit $?
fi
mkdir -p run && { [ "$(id -u)" != 0 ] || chown "$owner" run; }
exec_log="$PWD/pgdata/server.log"
run "$pgbin/pg_ctl" -D "$PWD/pgdata" -l "$exec_log" -w -t 30 \
  -o "-p 54320 -k $PWD/run -c listen_addresses=127.0.0.1" start >/dev/null
ready

#!/bin/sh
# Starts the suite's own PostgreSQL cluster that lives beside the programs (folder pgdata) on the
# port of config.ini's DB section (PORT, 54320 when missing or not a number), or on the port given
# as the first argument (the installer's, before config.ini is written).
# Run by every program of the suite at start; does nothing when the cluster is already running
# on that port or when the shop points config.ini at a server of its own (no pgdata folder).
# A cluster that runs on another port (PORT changed in config.ini) is restarted on the new one.
cd "$(dirname "$0")" || exit 1
[ -f pgdata/PG_VERSION ] || exit 0
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$pgbin/pg_ctl" ] || exit 1

# PORT of section [DB] of config.ini: names without regard to case, blanks and CR ignored, the
# first key wins.
config_port() {
  [ -f config.ini ] || return 0
  tr -d '\r' <config.ini | awk '
    /^[ \t]*\[/ { s = $0; gsub(/^[ \t]*\[[ \t]*|[ \t]*\].*$/, "", s); db = (toupper(s) == "DB"); next }
    db && !done {
      i = index($0, "="); if (i == 0) next
      k = substr($0, 1, i - 1); gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (toupper(k) != "PORT") next
      v = substr($0, i + 1); gsub(/^[ \t]+|[ \t]+$/, "", v); print v; done = 1
    }'
}
valid_port() {
  case $1 in '' | *[!0-9]*) return 1 ;; esac
  [ ${#1} -le 5 ] && [ "$1" -ge 1 ] && [ "$1" -le 65535 ]
}
port=${1:-$(config_port)}
valid_port "$port" || port=54320

owner=$(stat -c %U pgdata)
run() {
  if [ "$(id -u)" = 0 ] && [ "$owner" != root ]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}
# Until the cluster accepts connections: after a power cut it replays its log first, and a
# program started at the same time as the one that started it must not connect before that.
ready() {
  i=0
  while [ $i -lt 60 ]; do
    "$pgbin/pg_isready" -q -h 127.0.0.1 -p "$port" -t 2 && return 0
    sleep 1
    i=$((i + 1))
  done
  return 1
}
options="-p $port -k $PWD/run -c listen_addresses=127.0.0.1"
exec_log="$PWD/pgdata/server.log"
if run "$pgbin/pg_ctl" -D "$PWD/pgdata" status >/dev/null 2>&1; then
  # The fourth line of postmaster.pid is the port the running server listens on.
  running=$(sed -n 4p pgdata/postmaster.pid 2>/dev/null)
  if [ "$running" = "$port" ]; then
    ready
    exit $?
  fi
  run "$pgbin/pg_ctl" -D "$PWD/pgdata" -l "$exec_log" -w -t 30 -m fast -o "$options" \
    restart >/dev/null || { echo "the database did not restart on port $port (see $exec_log)" >&2; exit 1; }
  ready
  exit $?
fi
mkdir -p run && { [ "$(id -u)" != 0 ] || chown "$owner" run; }
# A start that fails while another program's start runs leaves that one's postmaster.pid: wait
# for it. Without one the port is taken or the cluster is broken: say so at once.
if ! run "$pgbin/pg_ctl" -D "$PWD/pgdata" -l "$exec_log" -w -t 30 -o "$options" start >/dev/null \
  && [ ! -f pgdata/postmaster.pid ]; then
  echo "the database did not start on port $port (taken by another program? see $exec_log)" >&2
  exit 1
fi
ready

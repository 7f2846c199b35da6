#!/usr/bin/env bash
# Loopback FTP server for the smart-scale FTP tests (ftp-fixture.py).
#   ftp-fixture.sh start <infodir>   start the server in a fresh temporary folder on a free port,
#                                    write <infodir>/ftp.env (host, port, root, journal, pid)
#   ftp-fixture.sh stop <infodir>    stop that server and remove its folder
#   ftp-fixture.sh start <infodir> <address>=<behaviour> ...
#                                    the server stands in for several scales (see ftp-fixture.py);
#                                    FTP_ROOT/<address> is each one's root
set -euo pipefail
cmd=${1:?start|stop}
info=${2:?info folder}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$info"
# The Debian interpreter: python3-pyftpdlib is installed for it, not for a user's own python3.
py=/usr/bin/python3
[ -x "$py" ] || py=$(command -v python3)
"$py" -c 'import pyftpdlib' 2>/dev/null \
  || { echo "pyftpdlib not found for $py (Debian package python3-pyftpdlib)" >&2; exit 1; }

stop_server() {
  [ -f "$info/ftp.env" ] || return 0
  # shellcheck disable=SC1091
  . "$info/ftp.env"
  if [ -n "${FTP_PID:-}" ] && kill -0 "$FTP_PID" 2>/dev/null; then
    kill "$FTP_PID" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$FTP_PID" 2>/dev/null || break; sleep 0.1; done
  fi
  [ -n "${FTP_DIR:-}" ] && rm -rf "$FTP_DIR"
  rm -f "$info/ftp.env"
}

case "$cmd" in
start)
  stop_server
  dir=$(mktemp -d /tmp/suite-ftp.XXXXXX)
  mkdir -p "$dir/root"
  setsid "$py" "$here/ftp-fixture.py" "$dir/root" "$dir/port" "$dir/journal" "${@:3}" >"$dir/server.log" 2>&1 </dev/null &
  pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/port" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$dir/server.log" >&2; rm -rf "$dir"; exit 1; }
    sleep 0.1
  done
  [ -s "$dir/port" ] || { echo "FTP server did not start" >&2; kill "$pid"; cat "$dir/server.log" >&2; exit 1; }
  cat >"$info/ftp.env" <<EOT
FTP_HOST=127.0.0.1
FTP_PORT=$(cat "$dir/port")
FTP_ROOT=$dir/root
FTP_JOURNAL=$dir/journal
FTP_PID=$pid
FTP_DIR=$dir
EOT
  echo "test FTP server on port $(cat "$dir/port") in $dir"
  ;;
stop)
  stop_server
  ;;
*) echo "usage: $0 start|stop <infodir>" >&2; exit 2 ;;
esac

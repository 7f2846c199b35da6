#!/usr/bin/env bash
# The embedded database's port: scripts/setup-db.sh takes it from KORVANE_DB_PORT (else from
# config.ini, else 54320), writes it into config.ini, and StartPostgre.sh starts the cluster on
# the port config.ini holds. Runs a real cluster in a throwaway program folder.
#   tst_dbport.sh <kvconfig program>
set -uo pipefail
kvconfig=${1:?kvconfig program}
src=$(cd "$(dirname "$0")/../.." && pwd)
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
as_owner() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

work=$(mktemp -d /tmp/tst_dbport.XXXXXX)
chmod 755 "$work"
app=$work/app
listener=""
cleanup() {
  [ -n "$listener" ] && kill "$listener" 2>/dev/null
  [ -f "$app/pgdata/PG_VERSION" ] && as_owner "$pgbin/pg_ctl" -D "$app/pgdata" -m immediate -w stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config # the key that seals config.ini's password
mkdir -p "$app/schema"
cp "$kvconfig" "$app/kvconfig"
: >"$app/schema/schema-order.txt"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
ini_port() { tr -d '\r' <"$app/config.ini" | sed -n 's/^PORT=//p' | head -n 1; }
ini_password() { tr -d '\r' <"$app/config.ini" | sed -n 's/^PASSWORD=//p'; }
running_port() { sed -n 4p "$app/pgdata/postmaster.pid" 2>/dev/null; }
answers() { "$pgbin/pg_isready" -q -h 127.0.0.1 -p "$1" -t 5; }
stop_cluster() { as_owner "$pgbin/pg_ctl" -D "$app/pgdata" -m fast -w stop >/dev/null 2>&1; }

# 1. A new program folder on another port than the default.
p1=$(free_port)
if ! out=$(KORVANE_DB_PORT=$p1 bash "$src/scripts/setup-db.sh" "$app" 2>&1); then
  echo "$out" >&2
  fail "setup-db.sh on port $p1"
  exit 1
fi
[ "$(ini_port)" = "$p1" ] || fail "config.ini PORT is '$(ini_port)', expected $p1"
[ "$(running_port)" = "$p1" ] && answers "$p1" || fail "the cluster does not run on $p1"
[[ $(ini_password) == enc1:* ]] || fail "config.ini's password is not sealed"
grep -q "127.0.0.1:$p1" <<<"$out" || fail "setup-db.sh names another port: $out"
[ -x "$app/StartPostgre.sh" ] || fail "StartPostgre.sh not installed"

# 2. The programs' start script starts the stopped cluster on the port of config.ini, in the
#    ways config.ini may be written by hand (CR LF, other case, blanks, other sections' PORT).
for layout in 'plain|[DB]\r\nServerIP=127.0.0.1\r\nPORT=%s\r\n' \
  'case and blanks|[System]\r\nPORT=1\r\n[ db ]\r\n  port =  %s  \r\nUID=dolvex\r\n' \
  'first key wins|[DB]\nPORT=%s\nPORT=1\n[Other]\nPORT=2\n'; do
  name=${layout%%|*}
  p=$(free_port)
  stop_cluster
  cp "$app/config.ini" "$work/config.keep"
  # shellcheck disable=SC2059
  printf "${layout#*|}" "$p" >"$app/config.ini"
  sh "$app/StartPostgre.sh" >/dev/null 2>&1 || fail "$name: StartPostgre.sh failed"
  [ "$(running_port)" = "$p" ] && answers "$p" || fail "$name: the cluster runs on '$(running_port)', expected $p"
  cp "$work/config.keep" "$app/config.ini"
done

# 3. PORT changed in config.ini while the cluster runs: the next start moves it there.
p2=$(free_port)
sed -i "s/^PORT=.*/PORT=$p2\r/" "$app/config.ini"
sh "$app/StartPostgre.sh" >/dev/null 2>&1 || fail "StartPostgre.sh did not move the cluster"
[ "$(running_port)" = "$p2" ] && answers "$p2" || fail "the cluster runs on '$(running_port)', expected $p2"

# 4. A port another program holds: a clear refusal; config.ini and the cluster stay as they were.
p3=$(free_port)
python3 -c "import socket,time; s=socket.socket(); s.bind(('127.0.0.1',$p3)); s.listen(); time.sleep(120)" &
listener=$!
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$p3") 2>/dev/null && break; sleep 0.1; done
before=$(cat "$app/config.ini")
if out=$(KORVANE_DB_PORT=$p3 bash "$src/scripts/setup-db.sh" "$app" 2>&1); then
  fail "setup-db.sh accepted the taken port $p3"
fi
grep -q "port $p3 is taken" <<<"$out" || fail "no clear message for the taken port: $out"
[ "$(cat "$app/config.ini")" = "$before" ] || fail "config.ini changed by a refused install"
[ "$(running_port)" = "$p2" ] || fail "the cluster left port $p2"
kill "$listener"
listener=""

# 5. A new install on another port: config.ini follows with a new sealed password; an install
#    without KORVANE_DB_PORT keeps the port config.ini holds.
p4=$(free_port)
old_password=$(ini_password)
KORVANE_DB_PORT=$p4 bash "$src/scripts/setup-db.sh" "$app" >/dev/null 2>&1 || fail "setup-db.sh on port $p4"
[ "$(ini_port)" = "$p4" ] || fail "config.ini PORT is '$(ini_port)', expected $p4"
[ "$(running_port)" = "$p4" ] || fail "the cluster runs on '$(running_port)', expected $p4"
[ "$(ini_password)" != "$old_password" ] || fail "the password was not renewed with the port"
before=$(cat "$app/config.ini")
bash "$src/scripts/setup-db.sh" "$app" >/dev/null 2>&1 || fail "setup-db.sh without KORVANE_DB_PORT"
[ "$(cat "$app/config.ini")" = "$before" ] || fail "a repeated install changed config.ini"
[ "$(running_port)" = "$p4" ] || fail "a repeated install moved the cluster"

# 6. A DB section that names the shop's own server is left as it is.
printf '[DB]\r\nServerIP=10.0.0.9\r\nPORT=5432\r\nDATABASE=shop\r\nUID=pos\r\nPASSWORD=x\r\n' >"$app/config.ini"
before=$(cat "$app/config.ini")
p5=$(free_port)
KORVANE_DB_PORT=$p5 bash "$src/scripts/setup-db.sh" "$app" >/dev/null 2>&1 || fail "setup-db.sh beside the shop's server"
[ "$(cat "$app/config.ini")" = "$before" ] || fail "the shop's DB section was rewritten"

# 7. Not a port: refused before anything is touched.
for bad in 0 65536 abc 12a ''; do
  [ -z "$bad" ] && continue
  if KORVANE_DB_PORT=$bad bash "$src/scripts/setup-db.sh" "$app" >/dev/null 2>&1; then
    fail "KORVANE_DB_PORT=$bad accepted"
  fi
done

[ $failures = 0 ] && echo "all cases passed"
exit $((failures > 0))

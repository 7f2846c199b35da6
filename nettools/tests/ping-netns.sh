#!/bin/sh
# Runs the online check's real-echo case in a private network namespace: lo is up and
# answers, and 10.99.0.0/24 is routed onto lo without being a local address, so echoes to it
# leave and nothing answers them. Needs root (or
# CAP_SYS_ADMIN) and ip; elsewhere the test is skipped (exit 77).
test_exe=${1:?test executable}
unshare -n true 2>/dev/null || exit 77
command -v ip >/dev/null 2>&1 || exit 77
exec unshare -n sh -c '
  ip link set lo up &&
  ip route add 10.99.0.0/24 dev lo &&
  NETNS_ECHO=1 exec "$0" realEcho' "$test_exe"

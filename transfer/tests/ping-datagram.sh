#!/bin/sh
# Runs the loopback echo through an ICMP datagram socket inside a private network namespace,
# where ping_group_range can be opened without touching the host's setting. Needs root (or
# CAP_SYS_ADMIN); elsewhere the test is skipped (exit 77).
test_exe=${1:?test executable}
unshare -n true 2>/dev/null || exit 77
command -v ip >/dev/null 2>&1 || exit 77
exec unshare -n sh -c 'echo "0 2147483647" > /proc/sys/net/ipv4/ping_group_range && ip link set lo up && exec "$0" "loopbackEcho:datagram socket"' "$test_exe"

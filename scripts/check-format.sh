#!/usr/bin/env bash
# Fails when a tracked C++ source is not formatted by .clang-format (clang-format 14).
# With --fix the files are formatted in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/clang-format.$$; then
  grep -E '^[^ ].*: (error|warning):' /tmp/clang-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  rm -f /tmp/clang-format.$$
  echo "run: bash scripts/check-format.sh --fix" >&2
  exit 1
fi
rm -f /tmp/clang-format.$$

#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (the test database cluster and the
# loopback servers are started by CTest fixtures).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
cd "${SUITE_BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)" --timeout 900 "$@"

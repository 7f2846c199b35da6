#!/usr/bin/env bash
# Configures (once) and builds the suite into build/. Extra arguments go to cmake's configure.
# SUITE_BUILD_DIR picks another build folder, SUITE_JOBS limits parallel jobs, SUITE_CMAKE_ARGS
# adds configure arguments (the first configure only).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SUITE_BUILD_DIR:-build}
if [ ! -f "$build/build.ninja" ] || [ $# -gt 0 ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_WERROR=ON \
    ${SUITE_CMAKE_ARGS:-} "$@" >/dev/null
fi
cmake --build "$build" -j "${SUITE_JOBS:-$(nproc)}"

#!/usr/bin/env bash
# Installs what is missing, builds the programs, installs them into the program folder, creates
# the embedded database when it is missing and starts Merchdesk. Tests and benchmarks are built
# by scripts/test.sh, not here.
#   Program folder: $KORVANE_HOME, default ~/Korvane (as root: /opt/korvane).
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Checking the packages the suite needs..."
scripts/deps.sh
# Every program and helper the install step puts into the program folder, and nothing else.
mapfile -t programs < <(grep -rhoP 'install\(TARGETS \K[A-Za-z0-9_]+' --include=CMakeLists.txt \
  core transfer products labeldesign recorddata import nettools servers autodownload tools finder \
  | sort -u)
log=$(mktemp -t korvane-build.XXXXXX)
echo "Building the programs (${#programs[@]}; the first build takes several minutes)..."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_WERROR=ON >"$log" 2>&1 \
    || { cat "$log" >&2; exit 1; }
fi
cmake --build build -j "${SUITE_JOBS:-$(nproc)}" --target "${programs[@]}" >>"$log" 2>&1 \
  || { tail -n 40 "$log" >&2; echo "Build failed; the whole log is $log" >&2; exit 1; }
rm -f "$log"
if [ "$(id -u)" = 0 ]; then default_home=/opt/korvane; else default_home=$HOME/Korvane; fi
app=${KORVANE_HOME:-$default_home}
echo "Installing into $app..."
mkdir -p "$app"
chmod 755 "$app"
cmake --install build --prefix "$app" >/dev/null
echo "Preparing the database..."
scripts/setup-db.sh "$app"
echo "Starting Merchdesk."
cd "$app"
exec ./Merchdesk "$@"

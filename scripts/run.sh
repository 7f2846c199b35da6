#!/usr/bin/env bash
# Installs what is missing, builds the programs, installs them into the program folder, creates
# the embedded database when it is missing and starts Merchdesk. Tests and benchmarks are built
# by scripts/test.sh, not here. Puts the programs into the desktop's application menu.
#   Program folder: $KORVANE_HOME, default ~/Korvane (as root: /opt/korvane).
#   Database port: $KORVANE_DB_PORT, default the one config.ini holds, else 54320.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Checking the packages the suite needs..."
scripts/deps.sh
# Every program and helper the install step puts into the program folder, and nothing else.
mapfile -t programs < <(grep -rhoP 'install\(TARGETS \K[A-Za-z0-9_]+' --include=CMakeLists.txt \
  core transfer products labeldesign recorddata imports nettools servers autodownload tools finder \
  | sort -u)
log=$(mktemp -t korvane-build.XXXXXX)
build=${SUITE_BUILD_DIR:-build}

# Reads a build's output (kept whole in the log) and prints a line at least every few seconds:
# ninja's "[N/M]" as "step N of M", or that the step still runs while one file takes long.
progress() {
  local label=$1 line step="" last=$SECONDS
  while :; do
    if IFS= read -r -t 3 line; then
      printf '%s\n' "$line" >>"$log"
      [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] && step="step ${BASH_REMATCH[1]} of ${BASH_REMATCH[2]}"
      ((SECONDS - last < 3)) && continue
    else
      (($? > 128)) || break # end of the output; a time-out goes on waiting
    fi
    last=$SECONDS
    printf '  %s: %s (%d s)\n' "$label" "${step:-working}" "$SECONDS"
  done
}

# The first build configures without debug information (a third less to compile and link) and
# builds only the programs: tests and benchmarks are built by scripts/test.sh.
SECONDS=0
if [ ! -f "$build/build.ninja" ]; then
  echo "Configuring the build in $build..."
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_WERROR=ON \
    -DSUITE_DEBUG_INFO=OFF 2>&1 | progress configuring \
    || { cat "$log" >&2; exit 1; }
fi
echo "Building the programs (${#programs[@]}; the first build takes several minutes)..."
cmake --build "$build" -j "${SUITE_JOBS:-$(nproc)}" --target "${programs[@]}" 2>&1 \
  | progress building \
  || { tail -n 40 "$log" >&2; echo "Build failed; the whole log is $log" >&2; exit 1; }
echo "Built in $SECONDS s."
rm -f "$log"
if [ "$(id -u)" = 0 ]; then default_home=/opt/korvane; else default_home=$HOME/Korvane; fi
app=${KORVANE_HOME:-$default_home}
echo "Installing into $app..."
mkdir -p "$app"
chmod 755 "$app"
cmake --install "$build" --prefix "$app" >/dev/null
echo "Preparing the database..."
scripts/setup-db.sh "$app"
scripts/desktop-entries.sh "$app" | sed 's/^/Application menu: /'
echo "Starting Merchdesk."
cd "$app"
exec ./Merchdesk "$@"

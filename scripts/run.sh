#!/usr/bin/env bash
# Installs what is missing, builds, installs the programs into the program folder, creates the
# embedded database when it is missing and starts Merchdesk.
#   Program folder: $KORVANE_HOME, default ~/Korvane (as root: /opt/korvane).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
if [ "$(id -u)" = 0 ]; then default_home=/opt/korvane; else default_home=$HOME/Korvane; fi
app=${KORVANE_HOME:-$default_home}
mkdir -p "$app"
chmod 755 "$app"
cmake --install build --prefix "$app" >/dev/null
scripts/setup-db.sh "$app"
cd "$app"
exec ./Merchdesk "$@"

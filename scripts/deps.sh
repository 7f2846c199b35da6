#!/usr/bin/env bash
# Installs the Debian 12 packages the suite builds and runs with, only those missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config git python3
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6sql6-psql libgl1-mesa-dev
  libcurl4-openssl-dev libquazip1-qt6-dev libfreexl-dev libzint-dev libsodium-dev libxtst-dev
  postgresql-15 postgresql-client-15 libpq-dev
  python3-pyftpdlib desktop-file-utils xvfb xauth fonts-wqy-zenhei qt6-translations-l10n clang-format
  adb poppler-utils
  xterm filezilla
  libqt6sql6-odbc tdsodbc odbc-postgresql
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Puts a launcher into the desktop's application menu for every program of the program folder a
# clerk starts by hand (XDG desktop entries: the name the program's window shows, its icon from
# the program folder's icons/). Helpers (kvxlsread, kvconfig, simscale) get none; the start-up
# entries the programs write themselves (~/.config/autostart) are not touched.
#   desktop-entries.sh <program folder> [menu folder]
# Menu folder: $XDG_DATA_HOME/applications (default ~/.local/share/applications); as root
# /usr/local/share/applications, the menu of every user.
set -euo pipefail
app=${1:?program folder}
app=$(cd "$app" && pwd)
if [ $# -ge 2 ]; then
  menu=$2
elif [ "$(id -u)" = 0 ]; then
  menu=/usr/local/share/applications
else
  menu=${XDG_DATA_HOME:-$HOME/.local/share}/applications
fi
case $app in *[[:cntrl:]]*) echo "the program folder's name holds a control character" >&2; exit 1 ;; esac

# program (path in the program folder) | name (the caption of its window) | English name | category
entries=(
  "Merchdesk|Korvane电子秤管理系统|Scale management|Office"
  "Tagsmith/Tagsmith|Korvane标签编辑器|Label editor|Office"
  "Pushrun|Korvane电子秤数据自动下发程序|Scheduled download to scales|Office"
  "Fetchpost|Korvane条码秤在线取数据服务器|Scale look-up server|Office"
  "Tallypost|Korvane电子秤流水接收程序|Scale sales receiver|Office"
  "Netscout|Korvane在线秤扫描、控制及升级|Scale finder|Network"
  "Burnway|Korvane电子秤固件及字库更新|Scale firmware update|Utility"
  "Farpanel|Korvane电子秤远程控制|Scale remote control|Network"
  "Imgforge|图片批量转换工具|Picture batch converter|Graphics"
  "Wedgeline|KorvaneAI秤收银台虚拟键盘程序|Scale serial keyboard wedge|Utility"
)

# A string value of a desktop entry: backslash escaped.
value() { local s=${1//\\/\\\\}; printf '%s' "$s"; }
# One argument of Exec: in double quotes with ", `, $ and \ escaped, % doubled, then escaped as a
# string value.
exec_arg() {
  local s=$1
  s=${s//\\/\\\\}
  s=${s//\"/\\\"}
  s=${s//\`/\\\`}
  s=${s//\$/\\\$}
  s=${s//%/%%}
  value "\"$s\""
}

mkdir -p "$menu"
written=0
for e in "${entries[@]}"; do
  IFS='|' read -r path name english category <<<"$e"
  program=${path##*/}
  [ -x "$app/$path" ] || continue
  file=$menu/korvane-${program,,}.desktop
  tmp=$(mktemp "$menu/.korvane.XXXXXX")
  {
    echo "[Desktop Entry]"
    echo "Type=Application"
    echo "Name=$name"
    echo "Name[en]=$program"
    echo "GenericName=$english"
    echo "Exec=$(exec_arg "$app/$path")"
    echo "Path=$(value "$(dirname "$app/$path")")"
    echo "Icon=$(value "$app/icons/$program.svg")"
    echo "Terminal=false"
    echo "Categories=$category;"
  } >"$tmp"
  chmod 644 "$tmp"
  mv -f "$tmp" "$file"
  written=$((written + 1))
done
echo "$written launchers in $menu"

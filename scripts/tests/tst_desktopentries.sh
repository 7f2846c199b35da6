#!/usr/bin/env bash
# The menu launchers of scripts/desktop-entries.sh: one valid desktop entry for every program a
# clerk starts by hand, none for the helpers, named as the program's window, its Exec naming the
# program by its absolute path whatever characters the program folder's path holds, its icon one
# of packaging/icons.
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate missing (scripts/deps.sh installs desktop-file-utils)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
declare -A names
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

helpers=" kvxlsread kvconfig simscale "
# The subsystem folders (never a build folder inside the source tree).
folders=()
for d in "$src"/*/; do
  d=${d%/}
  [ -f "$d/CMakeLists.txt" ] && [ ! -f "$d/CMakeCache.txt" ] && folders+=("$d")
done
# Every program the install step puts into the program folder (as scripts/run.sh finds them).
mapfile -t installed < <(grep -rhoP 'install\(TARGETS \K[A-Za-z0-9_]+' --include=CMakeLists.txt \
  "${folders[@]}" | sort -u)
by_hand=()
for p in "${installed[@]}"; do [[ $helpers == *" $p "* ]] || by_hand+=("$p"); done
[ ${#by_hand[@]} -ge 10 ] || fail "only ${#by_hand[@]} programs found in the install rules"

# Exec's program as a launcher reads it: string escapes first, then the quoting of arguments
# (inside double quotes ", `, $ and \ are escaped), then %% is %.
exec_program() {
  local v=$1 s="" a="" c i=0
  while ((i < ${#v})); do # string value escapes
    c=${v:i:1}
    if [ "$c" = '\' ] && ((i + 1 < ${#v})); then
      case ${v:i+1:1} in s) s+=" " ;; n) s+=$'\n' ;; t) s+=$'\t' ;; r) s+=$'\r' ;; '\') s+='\' ;; *) s+="\\${v:i+1:1}" ;; esac
      i=$((i + 2))
    else
      s+=$c
      i=$((i + 1))
    fi
  done
  [ "${s:0:1}" = '"' ] || { echo "program not quoted"; return 1; }
  i=1
  while :; do
    ((i < ${#s})) || { echo "no closing quote"; return 1; }
    c=${s:i:1}
    if [ "$c" = '"' ]; then break; fi
    if [ "$c" = '\' ]; then
      case ${s:i+1:1} in '"' | '`' | '$' | '\') a+=${s:i+1:1} ;; *) echo "bad escape in quotes"; return 1 ;; esac
      i=$((i + 2))
    else
      case $c in '`' | '$') echo "unescaped $c"; return 1 ;; esac
      a+=$c
      i=$((i + 1))
    fi
  done
  [ -z "${s:i+1}" ] || { echo "more than the program in Exec"; return 1; }
  [[ ${a//%%/} != *%* ]] || { echo "field code in the program path"; return 1; }
  printf '%s\n' "${a//%%/%}"
}

for folder in 'Korvane' 'shop data/Korvane 2' 'a$HOME `x` "q" 100% \d'; do
  app=$work/$folder
  menu=$work/menu-$RANDOM
  mkdir -p "$app/Tagsmith"
  for p in "${installed[@]}"; do
    if [ "$p" = Tagsmith ]; then f=$app/Tagsmith/Tagsmith; else f=$app/$p; fi
    printf '#!/bin/sh\n' >"$f"
    chmod 755 "$f"
  done
  out=$(bash "$src/scripts/desktop-entries.sh" "$app" "$menu" 2>&1) || { fail "[$folder] script failed: $out"; continue; }
  shopt -s nullglob
  files=("$menu"/*.desktop)
  shopt -u nullglob
  [ ${#files[@]} = ${#by_hand[@]} ] || fail "[$folder] ${#files[@]} launchers for ${#by_hand[@]} programs"
  for p in "${by_hand[@]}"; do
    f=$menu/korvane-${p,,}.desktop
    [ -f "$f" ] || { fail "[$folder] no launcher for $p"; continue; }
    v=$(desktop-file-validate "$f" 2>&1) || fail "[$folder] $p: $v"
    [ -z "$v" ] || fail "[$folder] $p: validator says: $v"
    get() { sed -n "s/^$1=//p" "$f"; }
    if [ "$p" = Tagsmith ]; then want=$app/Tagsmith/Tagsmith; else want=$app/$p; fi
    got=$(exec_program "$(get Exec)" 2>&1) || fail "[$folder] $p: Exec unreadable: $got"
    [ "$got" = "$want" ] || fail "[$folder] $p: Exec runs '$got', expected '$want'"
    [ "$(get Icon)" = "$(sed 's/\\/\\\\/g' <<<"$app/icons/$p.svg")" ] || fail "[$folder] $p: Icon is $(get Icon)"
    [ "$(get 'Name\[en\]')" = "$p" ] || fail "[$folder] $p: Name[en] is $(get 'Name\[en\]')"
    names[$p]=$(get Name)
  done
  for h in $helpers; do [ ! -e "$menu/korvane-$h.desktop" ] || fail "[$folder] a launcher for the helper $h"; done
done

# The menu shows the name the program's own window bears.
for p in "${!names[@]}"; do
  grep -rqF --include=*.cpp --include=*.h "QStringLiteral(\"${names[$p]}" "${folders[@]}" \
    || fail "$p: no window of the suite is captioned '${names[$p]}'"
done

# The icons the launchers name: one well-formed SVG per program, installed with the programs.
icons=()
for p in "${by_hand[@]}"; do
  icon=$src/packaging/icons/$p.svg
  if [ -f "$icon" ]; then icons+=("$icon"); else fail "no icon $icon"; fi
done
python3 -c '
import sys, xml.dom.minidom as m
for f in sys.argv[1:]:
    try:
        assert m.parse(f).documentElement.tagName == "svg"
    except Exception as e:
        print("FAIL: %s is not an SVG image (%s)" % (f, e)); sys.exit(1)' "${icons[@]}" >&2 || fail "icons"
grep -q 'packaging/icons' "$src/CMakeLists.txt" || fail "the icons are not installed"

# A program missing from the folder gets no launcher.
app=$work/partial
mkdir -p "$app"
printf '#!/bin/sh\n' >"$app/Merchdesk"
chmod 755 "$app/Merchdesk"
bash "$src/scripts/desktop-entries.sh" "$app" "$work/menu-partial" >/dev/null
[ "$(ls "$work/menu-partial")" = korvane-merchdesk.desktop ] || fail "launchers for missing programs: $(ls "$work/menu-partial")"

[ $failures = 0 ] && echo "all cases passed"
exit $((failures > 0))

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
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

helpers=" kvxlsread kvconfig simscale "
# Every program the install step puts into the program folder (as scripts/run.sh finds them).
mapfile -t installed < <(grep -rhoP 'install\(TARGETS \K[A-Za-z0-9_]+' --include=CMakeLists.txt "$src" \
  | sort -u)
by_hand=()
for p in "${installed[@]}"; do [[ $helpers == *" $p "* ]] || by_hand+=("$p"); done
[ ${#by_hand[@]} -ge 10 ] || fail "only ${#by_hand[@]} programs found in the install rules"

# Exec's program as a launcher reads it: string escapes first, then the quoting of arguments.
exec_program() {
  python3 - "$1" <<'PY'
import sys
v = sys.argv[1]
out, i = [], 0
while i < len(v):                       # string value escapes
    if v[i] == '\\' and i + 1 < len(v):
        out.append({'s': ' ', 'n': '\n', 't': '\t', 'r': '\r', '\\': '\\'}.get(v[i + 1], '\\' + v[i + 1])); i += 2
    else:
        out.append(v[i]); i += 1
v = ''.join(out)
assert v.startswith('"'), "program not quoted"
arg, i = [], 1
while v[i] != '"':                      # quoted argument: \" \` \$ \\ escaped
    if v[i] == '\\':
        assert v[i + 1] in '"`$\\', "bad escape in quotes"
        arg.append(v[i + 1]); i += 2
    else:
        assert v[i] not in '"`$', "unescaped reserved character"
        arg.append(v[i]); i += 1
assert v[i + 1:] == '', "more than the program in Exec"
a = ''.join(arg)
assert '%' not in a.replace('%%', ''), "field code in the program path"
print(a.replace('%%', '%'))
PY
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
    name=$(get Name)
    # The menu shows the name the program's own window bears.
    grep -rqF --include=*.cpp --include=*.h "QStringLiteral(\"$name" "$src" \
      || fail "$p: no window of the suite is captioned '$name'"
  done
  for h in $helpers; do [ ! -e "$menu/korvane-$h.desktop" ] || fail "[$folder] a launcher for the helper $h"; done
done

# The icons the launchers name: one well-formed SVG per program, installed with the programs.
for p in "${by_hand[@]}"; do
  icon=$src/packaging/icons/$p.svg
  [ -f "$icon" ] || { fail "no icon $icon"; continue; }
  python3 -c 'import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); assert d.documentElement.tagName == "svg"' "$icon" \
    || fail "$icon is not an SVG image"
done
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

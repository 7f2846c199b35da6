#!/usr/bin/env python3
"""Checks the layering of the suite: every #include "<folder>/<tier>/..." of every tracked .h and
.cpp is compared with the table of allowed edges below. An edge the table does not hold is
reported as "file:line: folder/tier -> folder/tier is not an allowed edge" and the run fails.

Two more checks keep the table honest:
  - the folder order: SUITE_FOLDERS in the top CMakeLists.txt lists the folders in dependency
    order, so a row may name tiers of its own folder and of folders listed before it only (the
    few tiers that sit above the order are in ABOVE_ORDER, each with its reason);
  - the libraries inside one tier: where a tier's CMakeLists.txt builds several libraries, an
    include between two of them must be one of the LIBRARIES rows.

  python3 scripts/check-layers.py            check the work tree of this repository
  python3 scripts/check-layers.py --graph    print the edges the sources have today, with counts
  python3 scripts/check-layers.py --root D   check the git work tree D instead
"""

import argparse
import collections
import os
import re
import subprocess
import sys

# The allowed edges. One row per folder/tier: the tiers its sources may include, besides its own.
#
# Every tier has a row, empty when it includes nothing outside itself. Rules the rows do not
# spell out:
#   - A tier may always include its own headers.
#   - <folder>/tests may include every tier of its own folder, everything those tiers may include,
#     and tests/support; its row lists only what it needs beyond that.
#   - "bench/*": every benchmark sits above the whole suite and may include anything ("*").
#
# Reading order: each subsystem from its lowest tier up; folders in the order the build adds them.
# tests/support is added before every listed folder.
TABLE = """
tests/support   ->

core/text       ->
core/exchange   ->
core/base       -> core/text
core/dm         -> core/base core/text transfer/ftp transfer/link transfer/net
core/ui         -> core/base core/dm
core/app        -> core/base core/dm core/ui layouts/ui nettools/dm nettools/ui products/ui recorddata/ui transfer/link transfer/ui smartscale/ui
core/tests      -> tests/support imports/solution imports/ui products/ui

transfer/frame  -> core/text
transfer/data   -> transfer/frame
transfer/net    ->
transfer/ftp    -> core/base core/text
transfer/link   -> core/base core/exchange core/text transfer/data transfer/frame
transfer/sim    -> transfer/frame
transfer/ui     -> core/base core/dm core/ui transfer/data transfer/link
transfer/tests  -> core/tests

imports/solution -> core/base core/exchange core/text transfer/frame
imports/ui       -> core/base core/text core/ui imports/solution
imports/tests    ->

products/data   -> core/base core/exchange core/text
products/convert -> core/exchange imports/solution
products/ui     -> core/base core/dm core/ui imports/solution imports/ui products/convert products/data transfer/data transfer/ui
products/tests  -> core/tests transfer/frame transfer/link transfer/sim transfer/tests

labeldesign/convert -> core/text transfer/frame
labeldesign/model   -> core/base core/text labeldesign/convert
labeldesign/link    -> core/base labeldesign/convert transfer/frame transfer/net
labeldesign/ui      -> core/base core/text core/ui labeldesign/convert labeldesign/link labeldesign/model
labeldesign/app     -> core/ui labeldesign/model labeldesign/ui
labeldesign/tests   -> core/tests transfer/sim

recorddata/data -> core/base core/exchange core/text transfer/frame
recorddata/ui   -> core/base core/dm core/ui recorddata/data transfer/data imports/solution imports/ui transfer/frame
recorddata/tests -> core/tests transfer/frame transfer/link transfer/sim transfer/ui transfer/tests

layouts/data    -> core/base core/exchange core/text
layouts/ui      -> core/base core/dm core/ui layouts/data transfer/data transfer/ui transfer/ftp
layouts/tests   -> core/tests transfer/frame transfer/link transfer/sim transfer/ui transfer/tests

smartscale/data -> core/base core/exchange core/text layouts/data
smartscale/ui   -> core/base core/dm core/ui smartscale/data transfer/data transfer/ftp layouts/data
smartscale/tests -> core/tests transfer/frame transfer/link transfer/sim transfer/ui transfer/tests

nettools/dm     -> core/base
nettools/probe  -> core/text transfer/frame transfer/net
nettools/check  -> core/dm
nettools/smart  -> core/text
nettools/remote -> transfer/frame
nettools/burn   -> nettools/remote nettools/smart transfer/net
nettools/ui     -> core/base core/dm core/text core/ui nettools/check nettools/burn nettools/dm nettools/probe nettools/remote nettools/smart transfer/net
nettools/tests  -> core/tests tests/support transfer/sim transfer/tests transfer/ui

servers/shell   -> core/base core/text core/ui
servers/lookup  -> core/base servers/shell transfer/frame
servers/receiver -> core/base core/text servers/shell transfer/frame
servers/fetchpost -> core/base core/ui servers/lookup servers/shell
servers/tallypost -> core/base core/ui servers/receiver servers/shell
servers/tests   ->

autodownload/run -> core/base core/exchange core/text imports/solution products/convert servers/shell transfer/frame transfer/ftp transfer/link
autodownload/ui -> autodownload/run core/base core/ui imports/solution imports/ui servers/shell transfer/ftp transfer/link
autodownload/pushrun -> autodownload/run autodownload/ui core/base core/ui servers/shell transfer/link transfer/ui
autodownload/tests -> core/tests transfer/frame transfer/sim

tools/imgforge  -> core/base core/ui
tools/wedgeline -> core/base core/ui servers/shell
tools/tests     ->

finder/app      -> core/ui nettools/dm nettools/ui
finder/burnway  -> core/ui nettools/dm nettools/ui
finder/farpanel -> core/ui nettools/dm nettools/ui
finder/tests    ->

bench/*         -> *
"""

# Tiers whose rows may name tiers of folders listed after their own, and why. Everything else
# includes only its own folder and folders listed before it in SUITE_FOLDERS.
ABOVE_ORDER = {
    "core/dm": "TDM is the screens' facade: its sends, FTP and socket calls forward to transfer",
    "core/app": "the program Merchdesk registers every subsystem's screens",
    "core/tests": "its support headers serve every folder's tests; one test opens every screen",
}

# The libraries of tiers that build more than one (the tier's CMakeLists.txt says which files
# each holds). One row per library: the libraries of the same tier its files may include.
# Files of the tier in no library (a program's main.cpp) may include every library of the tier.
LIBRARIES = """
core/exchange: core_exchange_bytes ->
core/exchange: core_exchange -> core_exchange_bytes

core/ui: core_widgets ->
core/ui: core_forms -> core_widgets
core/ui: core_ui -> core_forms core_widgets

transfer/ui: transfer_progress ->
transfer/ui: transfer_ui -> transfer_progress

imports/solution: imports_solution_bytes ->
imports/solution: imports_solution -> imports_solution_bytes

nettools/ui: nettools_ui ->
nettools/ui: nettools_checkui -> nettools_ui

servers/shell: servers_shell ->
servers/shell: servers_shellui -> servers_shell

tools/imgforge: tools_imgforge ->
tools/imgforge: tools_imgforgeui -> tools_imgforge

tools/wedgeline: tools_keys ->
tools/wedgeline: tools_wedgeline -> tools_keys
tools/wedgeline: tools_wedgelineui -> tools_keys tools_wedgeline
"""

SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def parse_table(text):
    """Maps each source tier to the set of tiers it may include."""
    rows = {}
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if "->" not in line:
            raise SystemExit(f"layer table line {number}: no '->' in {raw!r}")
        left, right = (part.strip() for part in line.split("->", 1))
        if left in rows:
            raise SystemExit(f"layer table line {number}: {left} has two rows")
        rows[left] = set(right.split())
    return rows


def parse_libraries(text):
    """Maps each tier that builds several libraries to {library: libraries it may include}."""
    tiers = collections.defaultdict(dict)
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        m = re.fullmatch(r"(\S+):\s*(\S+)\s*->(.*)", line)
        if not m:
            raise SystemExit(f"library table line {number}: not 'tier: library -> ...' in {raw!r}")
        tier, library, right = m.groups()
        if library in tiers[tier]:
            raise SystemExit(f"library table line {number}: {library} has two rows")
        tiers[tier][library] = set(right.split())
    return tiers


def cmake_commands(path, name):
    """The argument lists of every call of the CMake command `name` in the file at `path`."""
    try:
        with open(path, encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
    except FileNotFoundError:
        return []
    return [m.group(1).split() for m in re.finditer(rf"\b{name}\s*\(([^)]*)\)", text)]


def folder_order(root):
    """The folders in the order the top CMakeLists.txt adds them: tests/support first, then
    SUITE_FOLDERS (including those appended by an option)."""
    order = ["tests"]
    top = os.path.join(root, "CMakeLists.txt")
    for args in cmake_commands(top, "set"):
        if args and args[0] == "SUITE_FOLDERS":
            order += args[1:]
    for args in cmake_commands(top, "list"):
        if args[:2] == ["APPEND", "SUITE_FOLDERS"]:
            order += args[2:]
    if len(order) == 1:
        raise SystemExit("CMakeLists.txt: no SUITE_FOLDERS list found")
    return order


def library_files(root, tier):
    """Maps each file name of a tier's libraries to its library, from the tier's CMakeLists.txt
    (add_library and suite_byte_library), and gives the names of those libraries."""
    files, names = {}, []
    path = os.path.join(root, tier, "CMakeLists.txt")
    for args in cmake_commands(path, "add_library") + cmake_commands(path, "suite_byte_library"):
        names.append(args[0])
        for name in args[1:]:
            if name.endswith(SOURCE_SUFFIXES):
                files[name] = args[0]
    return files, names


def check_order(rows, order):
    """Messages for rows that name a tier of a folder listed after the row's own."""
    place = {folder: i for i, folder in enumerate(order)}
    for source, targets in rows.items():
        folder = source.split("/", 1)[0]
        if folder not in place:
            yield f"layer table: {folder}/ is not in SUITE_FOLDERS of CMakeLists.txt"
            continue
        if source in ABOVE_ORDER or "*" in targets:
            continue
        for target in sorted(targets):
            other = target.split("/", 1)[0]
            if place.get(other, len(order)) > place[folder]:
                yield (f"layer table: {source} -> {target} is against the folder order"
                       " (SUITE_FOLDERS in CMakeLists.txt)")


def check_libraries(root, libraries, found):
    """Messages for includes between two libraries of one tier that its row does not allow, and
    for libraries the table and the tier's CMakeLists.txt do not agree on."""
    built = {}
    for tier in sorted({source for _, _, source, _, _ in found}):
        built[tier], names = library_files(root, tier)
        if len(names) < 2 and tier not in libraries:
            continue
        for library in sorted(set(names) ^ set(libraries.get(tier, ()))):
            yield (f"{tier}/CMakeLists.txt: library {library} is built there or has a row in"
                   " LIBRARIES, not both")
    for path, number, source, target, included in found:
        if source != target or source not in libraries:
            continue
        own = built[source].get(os.path.basename(path))
        other = built[source].get(os.path.basename(included))
        if own is None or other is None or own == other:
            continue
        if other not in libraries[source].get(own, ()):
            yield f"{path}:{number}: {own} -> {other} (inside {source}) is not an allowed edge"


def tier_of(path):
    """folder/tier of a path inside the repository, or None for a file outside any tier."""
    parts = path.split("/")
    if len(parts) < 3:
        return None
    return parts[0] + "/" + parts[1]


def allowed_targets(rows, source):
    """The tiers that `source` may include (its own always), or None when anything goes."""
    folder, tier = source.split("/", 1)
    if rows.get(folder + "/*") == {"*"} or "*" in rows.get(source, ()):
        return None
    allowed = {source} | rows.get(source, set())
    if tier == "tests":
        for name, targets in rows.items():
            if name.startswith(folder + "/") and name != source:
                allowed.add(name)
                allowed |= targets
        allowed.add("tests/support")
    return allowed


def tracked_sources(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--", "*.h", "*.cpp"],
                         check=True, capture_output=True).stdout
    return sorted(p for p in out.decode().split("\0") if p.endswith(SOURCE_SUFFIXES))


def includes(root, files):
    """(file, line number, source tier, included tier, included path) for each include of a
    tier."""
    folders = {p.split("/", 1)[0] for p in files if "/" in p}
    for path in files:
        source = tier_of(path)
        if source is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = tier_of(m.group(1))
                if target is None or target.split("/", 1)[0] not in folders:
                    continue
                yield path, number, source, target, m.group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--graph", action="store_true",
                        help="print the edges between tiers found in the sources, with counts")
    args = parser.parse_args()

    rows = parse_table(TABLE)
    libraries = parse_libraries(LIBRARIES)
    files = tracked_sources(args.root)
    found = list(includes(args.root, files))

    if args.graph:
        counts = collections.Counter((s, t) for _, _, s, t, _ in found if s != t)
        for (s, t), n in sorted(counts.items()):
            print(f"{s} -> {t}  ({n})")
        return 0

    bad = 0
    for message in check_order(rows, folder_order(args.root)):
        print(message)
        bad += 1
    for path, number, source, target, _ in found:
        allowed = allowed_targets(rows, source)
        if allowed is None or target in allowed:
            continue
        print(f"{path}:{number}: {source} -> {target} is not an allowed edge")
        bad += 1
    for message in check_libraries(args.root, libraries, found):
        print(message)
        bad += 1
    if bad:
        print(f"{bad} fault(s) against the layer table (scripts/check-layers.py)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

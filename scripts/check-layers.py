#!/usr/bin/env python3
"""Checks the layering of the suite: every #include "<folder>/<tier>/..." of every tracked .h and
.cpp is compared with the table of allowed edges below. An edge the table does not hold is
reported as "file:line: folder/tier -> folder/tier is not an allowed edge" and the run fails.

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
TABLE = """
core/text       ->
core/exchange   ->
core/base       -> core/text
core/dm         -> core/base core/text transfer/ftp transfer/link transfer/net
core/ui         -> core/base core/dm
core/app        -> core/base core/dm core/ui layouts/ui nettools/dm nettools/ui products/ui recorddata/ui transfer/link transfer/ui smartscale/ui
core/tests      -> tests/support import/solution import/ui products/ui

tests/support   ->

transfer/frame  -> core/text
transfer/data   -> transfer/frame
transfer/net    ->
transfer/ftp    -> core/base core/text
transfer/link   -> core/base core/exchange core/text transfer/data transfer/frame
transfer/sim    -> transfer/frame
transfer/ui     -> core/base core/dm core/ui transfer/data transfer/link
transfer/tests  -> core/tests

products/data   -> core/base core/exchange core/text
products/convert -> core/exchange import/solution
products/ui     -> core/base core/dm core/ui import/solution import/ui products/convert products/data transfer/data transfer/ui
products/tests  -> core/tests transfer/frame transfer/link transfer/sim transfer/tests

labeldesign/convert -> core/text transfer/frame
labeldesign/model   -> core/base core/text labeldesign/convert
labeldesign/link    -> core/base labeldesign/convert transfer/frame transfer/net
labeldesign/ui      -> core/base core/text core/ui labeldesign/convert labeldesign/link labeldesign/model
labeldesign/app     -> core/ui labeldesign/model labeldesign/ui
labeldesign/tests   -> core/tests transfer/sim

recorddata/data -> core/base core/exchange core/text transfer/frame
recorddata/ui   -> core/base core/dm core/ui recorddata/data transfer/data import/solution import/ui transfer/frame
recorddata/tests -> core/tests transfer/frame transfer/link transfer/sim transfer/ui transfer/tests

layouts/data    -> core/base core/exchange core/text
layouts/ui      -> core/base core/dm core/ui layouts/data transfer/data transfer/ui transfer/ftp
layouts/tests   -> core/tests transfer/frame transfer/link transfer/sim transfer/ui transfer/tests

smartscale/data -> core/base core/exchange core/text layouts/data
smartscale/ui   -> core/base core/dm core/ui smartscale/data transfer/data transfer/ftp layouts/data
smartscale/tests -> core/tests transfer/frame transfer/link transfer/sim transfer/ui transfer/tests

import/solution -> core/base core/exchange core/text transfer/frame
import/ui       -> core/base core/text core/ui import/solution
import/tests    ->

autodownload/run -> core/base core/exchange core/text import/solution products/convert servers/shell transfer/frame transfer/ftp transfer/link
autodownload/ui -> autodownload/run core/base core/ui import/solution import/ui servers/shell transfer/ftp transfer/link
autodownload/pushrun -> autodownload/run autodownload/ui core/base core/ui servers/shell transfer/link transfer/ui
autodownload/tests -> core/tests transfer/frame transfer/sim

nettools/dm     -> core/base
nettools/probe  -> core/text transfer/frame transfer/net
nettools/check  -> core/dm
nettools/smart  -> core/text
nettools/remote -> transfer/frame
nettools/burn   -> nettools/remote nettools/smart transfer/net
nettools/ui     -> core/base core/dm core/text core/ui nettools/check nettools/burn nettools/dm nettools/probe nettools/remote nettools/smart transfer/net
nettools/tests  -> core/tests tests/support transfer/sim transfer/tests transfer/ui

finder/app      -> core/ui nettools/dm nettools/ui
finder/burnway  -> core/ui nettools/dm nettools/ui
finder/farpanel -> core/ui nettools/dm nettools/ui
finder/tests    ->

servers/shell   -> core/base core/text core/ui
servers/lookup  -> core/base servers/shell transfer/frame
servers/receiver -> core/base core/text servers/shell transfer/frame
servers/fetchpost -> core/base core/ui servers/lookup servers/shell
servers/tallypost -> core/base core/ui servers/receiver servers/shell
servers/tests   ->

tools/imgforge  -> core/base core/ui
tools/wedgeline -> core/base core/ui servers/shell
tools/tests     ->

bench/*         -> *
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
    """(file, line number, source tier, included tier) for each include of another tier."""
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
                yield path, number, source, target


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--graph", action="store_true",
                        help="print the edges between tiers found in the sources, with counts")
    args = parser.parse_args()

    rows = parse_table(TABLE)
    files = tracked_sources(args.root)
    found = list(includes(args.root, files))

    if args.graph:
        counts = collections.Counter((s, t) for _, _, s, t in found if s != t)
        for (s, t), n in sorted(counts.items()):
            print(f"{s} -> {t}  ({n})")
        return 0

    bad = 0
    for path, number, source, target in found:
        allowed = allowed_targets(rows, source)
        if allowed is None or target in allowed:
            continue
        print(f"{path}:{number}: {source} -> {target} is not an allowed edge")
        bad += 1
    if bad:
        print(f"{bad} include(s) outside the layer table (scripts/check-layers.py)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that every include of our own code follows the layering of the house.

    app -> scenes -> {gameplay, frontend, ads, analytics} -> platform

- The four game folders never include scenes/ or app/. Among themselves they
  include only the folders they build on (GAME_CALLS below): gameplay and
  frontend call each other and the maker's layer, ads calls the front end's
  native popup and the analytics logger, analytics calls none of them.
- platform/ includes nothing of ours from above it. platform/core is its
  bottom: it includes no other platform module, and the other modules must
  not include each other in a cycle.
- tests/, bench/ and examples/ may include anything.

Usage:
    check_includes.py [ROOT]      check the tree at ROOT (default: this repo)
    check_includes.py --self-test plant forbidden includes in a small tree
                                  of one file per layer and check that each
                                  one is caught

Exits 1 and prints one line per forbidden include (file:line: what and why).
"""

import os
import re
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc", ".ipp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

GAME = ("gameplay", "frontend", "ads", "analytics")
# Which game folder may include which other one: the folders each builds on.
GAME_CALLS = {
    "gameplay": {"frontend", "ads", "analytics"},
    "frontend": {"gameplay", "ads", "analytics"},
    "ads": {"frontend", "analytics"},
    "analytics": set(),
}
# Folders that may include any of our code.
TOOLS = ("tests", "bench", "examples")
# Folders that hold no code of the game (cmake/ has the empty stand-in source).
INERT = ("cmake",)
TOP_FOLDERS = ("app", "scenes", "platform") + GAME + TOOLS + INERT


def unit_of(rel):
    """The layer a repository path belongs to: 'platform/<module>' inside
    platform/, else its top-level folder; None outside every layer."""
    parts = rel.split("/")
    if parts[0] not in TOP_FOLDERS:
        return None
    if parts[0] == "platform":
        return "platform/" + parts[1] if len(parts) > 2 else "platform"
    return parts[0]


def allowed(src, dst):
    """Whether a file of layer `src` may include one of layer `dst`, and why
    not when it may not."""
    if src == dst or src in TOOLS:
        return True, ""
    if dst in TOOLS:
        return False, f"{src} never includes {dst}/"
    if src == "app":
        return True, ""
    if dst == "app":
        return False, f"only app/ and the tests, benchmarks and examples include app/; {src} is below it"
    if src == "scenes":
        return True, ""
    if dst == "scenes":
        return False, f"{src} is below scenes/ and never includes it"
    if src in GAME:
        if dst in GAME and dst not in GAME_CALLS[src]:
            return False, f"{src} does not build on {dst}"
        return True, ""
    if src.startswith("platform"):
        if not dst.startswith("platform"):
            return False, f"platform/ includes nothing of ours from above it ({dst}/)"
        if src == "platform/core":
            return False, "platform/core is the bottom of platform/ and includes no other module"
        return True, ""
    return False, f"{src}/ has no place in the layering"


def resolve(root, file_dir, kind, name):
    """The repository path an include names, or None when it is not ours."""
    candidates = []
    if kind == '"':
        candidates.append(os.path.join(file_dir, name))
    candidates.append(os.path.join(root, name))
    for c in candidates:
        if os.path.isfile(c):
            rel = os.path.relpath(os.path.realpath(c), os.path.realpath(root)).replace(os.sep, "/")
            if not rel.startswith("../"):
                return rel
    return None


def source_files(root):
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if top.startswith(".") or top.startswith("build") or not os.path.isdir(path):
            continue
        for dirpath, dirnames, filenames in os.walk(path):
            dirnames.sort()
            for f in sorted(filenames):
                if f.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(dirpath, f)


def find_cycle(edges):
    """One cycle of the graph `edges` (node -> {(node, where)}) as a list of
    (node, where) steps, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt, where in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                steps = trail + [(node, where)]
                start = [n for n, _ in steps].index(nxt)
                return steps[start:]
            if nxt not in state:
                found = visit(nxt, trail + [(node, where)])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def check(root):
    """Problems of the tree at `root`, one line each."""
    problems = []
    platform_edges = {}
    for path in source_files(root):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        src = unit_of(rel)
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = resolve(root, os.path.dirname(path), m.group(1), m.group(2))
            if target is None:
                continue
            where = f"{rel}:{number}"
            if src is None:
                problems.append(f"{where}: {rel.split('/')[0]}/ has no place in the layering")
                break
            dst = unit_of(target)
            if dst is None:
                problems.append(f"{where}: includes {target}, which is in no layer")
                continue
            ok, why = allowed(src, dst)
            if not ok:
                problems.append(f"{where}: includes {target}: {why}")
            elif src != dst and src.startswith("platform/") and dst.startswith("platform/"):
                platform_edges.setdefault(src, set()).add((dst, where))
    cycle = find_cycle(platform_edges)
    if cycle:
        path = " -> ".join(n for n, _ in cycle) + " -> " + cycle[0][0]
        problems.append(f"platform modules include each other in a cycle: {path} "
                        f"({', '.join(w for _, w in cycle)})")
    return problems


# The self-test's tree: one header per layer, each including what it may.
FIXTURE = {
    "platform/core/object.h": [],
    "platform/image/texture.h": ["platform/core/object.h"],
    "platform/render/render.h": ["platform/core/object.h", "platform/image/texture.h"],
    "platform/ui/ui.h": ["platform/render/render.h"],
    "analytics/Logger.h": ["platform/core/object.h"],
    "ads/AdsManager.h": ["analytics/Logger.h", "frontend/Popup.h"],
    "frontend/Popup.h": ["platform/ui/ui.h"],
    "frontend/Menu.h": ["gameplay/Session.h", "ads/AdsManager.h", "analytics/Logger.h"],
    "gameplay/Session.h": ["frontend/Popup.h", "ads/AdsManager.h", "analytics/Logger.h"],
    "scenes/scenes.h": ["gameplay/Session.h", "frontend/Menu.h", "platform/ui/ui.h"],
    "app/runner.h": ["scenes/scenes.h"],
    "app/collector/store.h": ["app/runner.h", "platform/core/object.h"],
    "tests/support/fixture.h": ["app/runner.h"],
    "bench/bench.cpp": ["tests/support/fixture.h", "scenes/scenes.h"],
    "examples/generator/main.cpp": ["platform/image/texture.h"],
}
# Includes planted in the fixture that the check must refuse.
PLANTED = [
    ("platform/core/object.h", '#include "platform/image/texture.h"'),
    ("platform/image/texture.h", '#include "platform/ui/ui.h"'),  # ui stands on image: a cycle
    ("platform/render/render.h", '#include "gameplay/Session.h"'),
    ("analytics/Logger.h", '#include "ads/AdsManager.h"'),
    ("ads/AdsManager.h", '#include "gameplay/Session.h"'),
    ("gameplay/Session.h", '#include "scenes/scenes.h"'),
    ("gameplay/Session.h", '#include "../scenes/scenes.h"'),
    ("frontend/Popup.h", "#include <app/runner.h>"),
    ("scenes/scenes.h", '#include "app/runner.h"'),
    ("scenes/scenes.h", '#include "tests/support/fixture.h"'),
]


def self_test():
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        for rel, includes in FIXTURE.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write("#pragma once\n" + "".join(f'#include "{i}"\n' for i in includes))
        baseline = check(root)
        if baseline:
            print("self-test: the fixture should pass but fails:\n" + "\n".join(baseline))
            return 1
        for rel, include in PLANTED:
            path = os.path.join(root, rel)
            with open(path, encoding="utf-8") as f:
                original = f.read()
            with open(path, "a", encoding="utf-8") as f:
                f.write(include + "\n")
            found = check(root)
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
            if found:
                print(f"caught: {found[0]}")
            else:
                failures += 1
                print(f"self-test: {include} in {rel} was not caught")
    return 1 if failures else 0


def main(argv):
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(argv) > 1 and argv[1] == "--self-test":
        return self_test()
    root = argv[1] if len(argv) > 1 else here
    problems = check(root)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

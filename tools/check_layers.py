#!/usr/bin/env python3
"""Checks that the engine's folders include each other only downwards.

Each rule names a folder and the folders its sources may include headers of
(besides its own), as the layer table of the top CMakeLists.txt gives them:

    check_layers.py --root . base= scene=base objects=base,scene,assets ...

It fails (exit status 1) when a source file of a listed folder includes a
project header of a folder its rule does not allow, a header of no listed
folder, or when the files form a circle: a header/source pair whose code
reaches, through includes, a pair that includes it back. With --graph it also
prints which folder includes which.
"""

import argparse
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".cpp"}


def parse_rules(texts):
    rules = {}
    for text in texts:
        if "=" not in text:
            raise SystemExit(f"check_layers: a rule is FOLDER=USED,USED...: {text!r}")
        folder, used = text.split("=", 1)
        rules[folder] = {name for name in used.split(",") if name}
    return rules


def source_files(root, folders):
    for folder in folders:
        path = root / folder
        if path.is_dir():
            yield from sorted(p for p in path.iterdir() if p.suffix in SOURCE_SUFFIXES)


def unit_of(path_text):
    """A header and its source are one unit: "scene/Camera"."""
    return str(Path(path_text).with_suffix(""))


def find_circle(edges):
    """Returns one circle of units as a list, or None."""
    state = {}  # unit -> "open" while on the current path, "done" after
    for start in sorted(edges):
        if start in state:
            continue
        path = [start]
        stack = [iter(sorted(edges.get(start, ())))]
        state[start] = "open"
        while stack:
            following = next(stack[-1], None)
            if following is None:
                state[path.pop()] = "done"
                stack.pop()
            elif state.get(following) == "open":
                return path[path.index(following):] + [following]
            elif following not in state:
                state[following] = "open"
                path.append(following)
                stack.append(iter(sorted(edges.get(following, ()))))
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, required=True, help="the project folder")
    parser.add_argument("--graph", action="store_true", help="print folder -> folders")
    parser.add_argument("rules", nargs="+", help="FOLDER=USED,USED,... one per folder")
    args = parser.parse_args()

    rules = parse_rules(args.rules)
    problems = []
    unit_edges = {}
    folder_edges = {folder: set() for folder in rules}
    for path in source_files(args.root, rules):
        relative = path.relative_to(args.root)
        folder = relative.parts[0]
        unit = unit_of(str(relative))
        text = path.read_text(encoding="utf-8", errors="replace")
        for line_number, included in (
            (text.count("\n", 0, m.start()) + 1, m.group(1)) for m in INCLUDE.finditer(text)
        ):
            where = f"{relative}:{line_number}"
            used = Path(included).parts[0] if "/" in included else None
            if used not in rules:
                problems.append(f'{where}: includes "{included}", which is in no layer folder')
                continue
            if used != folder:
                folder_edges[folder].add(used)
                if used not in rules[folder]:
                    allowed = ", ".join(sorted(rules[folder])) or "nothing"
                    problems.append(f'{where}: {folder}/ includes "{included}"; '
                                    f"{folder}/ may use {allowed}")
            included_unit = unit_of(included)
            if included_unit != unit:
                unit_edges.setdefault(unit, set()).add(included_unit)

    circle = find_circle(unit_edges)
    if circle:
        problems.append("files include each other in a circle: " + " -> ".join(circle))

    if args.graph:
        for folder in rules:
            print(f"{folder}/ -> " + (", ".join(f"{u}/" for u in sorted(folder_edges[folder])) or "-"))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check_layers: {len(problems)} include(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

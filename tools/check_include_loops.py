#!/usr/bin/env python3
"""Reports include loops between the folders of app/core.

Each `#include "app/core/<area>/..."` line of a file under app/core/<other>/ is an edge
other -> area. Any cycle among those edges is printed with one example include per edge, and the
script exits 1; no cycle exits 0. A loop named with --allow (its folders joined by commas, in any
order) is reported but does not fail: for a loop whose removal is under way elsewhere.
Usage: check_include_loops.py [--allow a,b ...] [repository root]
"""
import argparse
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"app/core/([^/"]+)/')
SOURCES = {".h", ".hpp", ".cpp", ".cc"}


def read_edges(core):
    edges = {}  # area -> {included area: an example "file:line"}
    for path in sorted(core.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        area = path.relative_to(core).parts[0]
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(1) != area:
                edges.setdefault(area, {}).setdefault(match.group(1), f"{path.relative_to(core.parent.parent)}:{number}")
    return edges


def strongly_connected(edges):
    """Tarjan's algorithm; returns the components with more than one folder."""
    index, low, stack, on_stack, components = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in edges.get(node, {}):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                components.append(sorted(component))

    nodes = set(edges) | {t for targets in edges.values() for t in targets}
    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return components


def main():
    parser = argparse.ArgumentParser(description="Reports include loops between app/core folders.")
    parser.add_argument("root", nargs="?", default=Path(__file__).resolve().parent.parent, type=Path)
    parser.add_argument("--allow", action="append", default=[], help="a known loop: folders joined by commas")
    options = parser.parse_args()
    allowed = {frozenset(loop.split(",")) for loop in options.allow}
    root = options.root
    core = root / "app" / "core"
    if not core.is_dir():
        print(f"no app/core folder under {root}", file=sys.stderr)
        return 2
    edges = read_edges(core)
    loops = strongly_connected(edges)
    failing = [component for component in loops if frozenset(component) not in allowed]
    for component in loops:
        known = " (allowed for now)" if component not in failing else ""
        print("include loop between app/core folders: " + ", ".join(component) + known)
        members = set(component)
        for area in component:
            for target, example in sorted(edges.get(area, {}).items()):
                if target in members:
                    print(f"  {area} -> {target}  ({example})")
    if not loops:
        print("no include loop between app/core folders")
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())

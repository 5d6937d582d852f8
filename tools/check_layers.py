#!/usr/bin/env python3
"""Checks that every include inside app/core keeps to the wing table in app/core/LAYERS.

Each line of LAYERS is a layer number followed by its wings. A file of wing W may include a header
of its own wing or of a wing on a lower layer. Every include counts, whatever its spelling:
"app/core/x/y.h", <app/core/x/y.h> and a path relative to the including file ("../x/y.h").
Three things fail:
  - an include of a wing on the same or a higher layer, or of a folder that is no wing;
  - an include from app/core of any other folder of app/ (features, shared widgets, windows):
    the core sits below every UI folder;
  - a loop of rooms inside one wing (room A includes room B, which includes room A, directly or
    through other rooms): a wing's rooms are layered too, the shared piece lives in the lower one.
Each finding prints as "file:line: what" (a loop names one include of each step). Tests, benches
and test support count like any other file: a test that needs an upper wing belongs to that wing.
Usage: check_layers.py [repository root]
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
SOURCES = {".h", ".hpp", ".cpp", ".cc"}


def read_layers(path):
    layers = {}
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = line.split("#", 1)[0].split()
        if not line:
            continue
        if not line[0].isdigit() or len(line) < 2:
            raise SystemExit(f"{path}:{number}: expected a layer number and its wings")
        for wing in line[1:]:
            if wing in layers:
                raise SystemExit(f"{path}:{number}: wing {wing} is named twice")
            layers[wing] = int(line[0])
    return layers


def included_path(root, source, quoted, angled):
    """The include as a path below the repository root ("app/core/x/y.h"), or None outside it."""
    if quoted is not None:
        beside = (source.parent / quoted).resolve()
        if beside.is_relative_to(root) and (quoted.startswith(".") or beside.is_file()):
            return beside.relative_to(root).as_posix()
        return Path(quoted).as_posix() if quoted.startswith("app/") else None
    return angled if angled.startswith("app/") else None


def includes(root, path):
    """(line, included path below the root) of each include of an app/ file."""
    found = []
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            target = included_path(root, path, match.group(1), match.group(2))
            if target and target.startswith("app/"):
                found.append((number, target))
    return found


def room_of(parts):
    """The room of a path below app/core/<wing>/: its first folder, or None for the wing's own files."""
    return parts[3] if len(parts) > 4 else None


def room_loops(edges):
    """Each loop of rooms (a strongly connected set of two or more) as a list of rooms in order."""
    graph = {}
    for (source, target) in edges:
        graph.setdefault(source, set()).add(target)
        graph.setdefault(target, set())
    index, low, stack, on_stack, loops = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(graph[node]):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                loops.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return loops


def loop_path(edges, members):
    """The shortest closed walk from the first room of a loop back to it, as (room, next room) steps."""
    members = set(members)
    start = min(members)
    paths = {start: []}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for (source, target) in sorted(edges):
            if source != node or target not in members:
                continue
            if target == start:
                return paths[node] + [(node, start)]
            if target not in paths:
                paths[target] = paths[node] + [(node, target)]
                queue.append(target)
    return []


def violations(root, layers):
    core = root / "app" / "core"
    found = []
    room_edges = {}  # wing -> {(room, room): first "file:line"}
    for path in sorted(core.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        relative = path.relative_to(root)
        parts = relative.parts
        if len(parts) < 4:
            continue
        wing = parts[2]
        if wing not in layers:
            found.append(f"{relative}: folder {wing} is no wing of app/core/LAYERS")
            continue
        for number, target in includes(root, path):
            where = f"{relative}:{number}"
            target_parts = Path(target).parts
            if len(target_parts) < 3 or target_parts[1] != "core":
                found.append(f"{where}: app/core includes {target}, which is above the core")
                continue
            target_wing = target_parts[2]
            if target_wing == wing:
                source_room, target_room = room_of(parts), room_of(target_parts)
                if source_room and target_room and source_room != target_room:
                    room_edges.setdefault(wing, {}).setdefault((source_room, target_room), where)
            elif target_wing not in layers:
                found.append(f"{where}: includes {target_wing}, which is no wing")
            elif layers[target_wing] >= layers[wing]:
                found.append(f"{where}: wing {wing} (layer {layers[wing]}) "
                             f"includes wing {target_wing} (layer {layers[target_wing]})")
    for wing, edges in sorted(room_edges.items()):
        for members in room_loops(edges):
            steps = loop_path(edges, members)
            chain = " -> ".join([f"{wing}/{source}" for source, _ in steps] + [f"{wing}/{steps[0][0]}"])
            found.append(f"app/core/{wing}: room loop {chain} ("
                         + "; ".join(f"{edges[step]} includes {wing}/{step[1]}" for step in steps) + ")")
    return found


def main():
    root = (Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent).resolve()
    layers_file = root / "app" / "core" / "LAYERS"
    if not layers_file.is_file():
        print(f"no {layers_file}", file=sys.stderr)
        return 2
    found = violations(root, read_layers(layers_file))
    for line in found:
        print(line)
    print(f"{len(found)} includes outside the wing table" if found else "every include of app/core keeps to its layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

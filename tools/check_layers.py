#!/usr/bin/env python3
"""Checks that every include inside app/core keeps to the wing table in app/core/LAYERS.

Each line of LAYERS is a layer number followed by its wings. A file of wing W may include a header
of its own wing or of a wing on a lower layer; any other include of app/core fails, printed as
"file:line: wing W (layer n) includes wing V (layer m)". Tests, benches and test support count
like any other file: a test that needs an upper wing belongs to that wing.
Usage: check_layers.py [repository root]
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"app/core/([^/"]+)/')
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


def violations(root, layers):
    core = root / "app" / "core"
    found = []
    for path in sorted(core.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        relative = path.relative_to(core)
        if len(relative.parts) < 2:
            continue
        wing = relative.parts[0]
        if wing not in layers:
            found.append(f"{path.relative_to(root)}: folder {wing} is no wing of app/core/LAYERS")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) == wing:
                continue
            target = match.group(1)
            if target not in layers:
                found.append(f"{path.relative_to(root)}:{number}: includes {target}, which is no wing")
            elif layers[target] >= layers[wing]:
                found.append(f"{path.relative_to(root)}:{number}: wing {wing} (layer {layers[wing]}) "
                             f"includes wing {target} (layer {layers[target]})")
    return found


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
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

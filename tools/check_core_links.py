#!/usr/bin/env python3
"""Checks that no library of app/core links Qt Widgets or a UI folder's library.

Reads the link graph the configure step writes (link_graph.tsv in the build folder: target, type,
source folder, links) and follows each app/core library's links through the app's own libraries
(app_*). A library that links Qt6::Widgets or an app_shared_* / app_features_* library, itself or
through another app library, fails, printed with the chain of links that reaches it. The core
holds logic only; widgets live in app/features and app/shared. Platform libraries are not
followed: the engine layer below the app has its own widgets.
Usage: check_core_links.py BUILD/link_graph.tsv
"""
import re
import sys

FORBIDDEN = re.compile(r"^(Qt6?::Widgets|app_shared_\w+|app_features_\w+)$")
LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY", "MODULE_LIBRARY"}


def read_graph(path):
    graph = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 4:
                continue
            target, kind, folder, links = parts
            links = [re.sub(r"^\$<LINK_ONLY:(.*)>$", r"\1", link) for link in links.split()]
            graph[target] = (kind, folder, links)
    return graph


def forbidden_chain(graph, start):
    """The first chain of links from `start` to a forbidden library, or None."""
    seen = {start}
    stack = [(start, [start])]
    while stack:
        target, chain = stack.pop()
        for link in graph.get(target, ("", "", []))[2]:
            if FORBIDDEN.match(link):
                return chain + [link]
            if link in graph and link.startswith("app_") and link not in seen:
                seen.add(link)
                stack.append((link, chain + [link]))
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    graph = read_graph(sys.argv[1])
    core = sorted(t for t, (kind, folder, _) in graph.items()
                  if kind in LIBRARY_TYPES and (folder == "app/core" or folder.startswith("app/core/")))
    if not core:
        print(f"no app/core library in {sys.argv[1]}")
        return 2
    failures = [chain for chain in (forbidden_chain(graph, t) for t in core) if chain]
    for chain in failures:
        print("app/core library links a UI library: " + " -> ".join(chain))
    if not failures:
        print(f"{len(core)} app/core libraries, none links Qt Widgets or a UI folder")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

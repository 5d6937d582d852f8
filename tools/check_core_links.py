#!/usr/bin/env python3
"""Checks that no library of app/core links Qt Widgets or a UI folder's library, or names a widget.

Reads the link graph the configure step writes (link_graph.tsv in the build folder: target, type,
source folder, links, interface links) and follows each app/core library's links: its own, then
what each linked library hands on to those that link it (its interface links, link-only ones
included), through every library of the graph: the app's, the platform's and imported ones. A
library that reaches Qt6::Widgets or an app_shared_* / app_features_* library fails, printed with
the chain of links that reaches it. A platform library may use widgets inside; it must not pass
them on.
With the repository root as second argument it also reads the sources of the app/core libraries
(tests, test support and benches aside, as they may drive real windows) and fails on a Qt Widgets
include or class name, printed as "file:line: ...".
Usage: check_core_links.py BUILD/link_graph.tsv [repository root]
"""
import re
import sys
from pathlib import Path

FORBIDDEN = re.compile(r"^(Qt6?::Widgets|Qt6?::WidgetsPrivate|app_shared_\w+|app_features_\w+)$")
LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY", "MODULE_LIBRARY"}
LINK_ONLY = re.compile(r"^\$<LINK_ONLY:(.*)>$")
SOURCES = {".h", ".hpp", ".cpp", ".cc"}
WIDGET_NAMES = (
    "QWidget", "QApplication", "QMainWindow", "QDialog", "QMessageBox", "QFileDialog", "QColorDialog",
    "QInputDialog", "QMenu", "QMenuBar", "QSystemTrayIcon", "QLayout", "QBoxLayout", "QHBoxLayout",
    "QVBoxLayout", "QGridLayout", "QFormLayout", "QStackedLayout", "QStackedWidget", "QLabel", "QPushButton",
    "QToolButton", "QAbstractButton", "QCheckBox", "QRadioButton", "QComboBox", "QLineEdit", "QTextEdit",
    "QPlainTextEdit", "QSpinBox", "QSlider", "QScrollArea", "QScrollBar", "QFrame", "QSplitter",
    "QTabWidget", "QTabBar", "QListWidget", "QTreeWidget", "QTableWidget", "QListView", "QTreeView",
    "QTableView", "QGraphicsView", "QGraphicsScene", "QStyle", "QStyleOption", "QSizePolicy", "QToolTip",
    "QAbstractScrollArea", "QGraphicsEffect", "QRubberBand", "QProgressBar",
)
WIDGET_USE = re.compile(r"#\s*include\s*<QtWidgets\b|\b(" + "|".join(WIDGET_NAMES) + r")\b")


def read_graph(path):
    graph = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 5:
                continue
            target, kind, folder, links, interface = parts
            graph[target] = (kind, folder, [LINK_ONLY.sub(r"\1", link) for link in links.split()],
                             [LINK_ONLY.sub(r"\1", link) for link in interface.split()])
    return graph


def forbidden_chain(graph, start):
    """The first chain of links from `start` to a forbidden library, or None."""
    seen = {start}
    stack = [(link, [start, link]) for link in reversed(graph[start][2])]
    while stack:
        target, chain = stack.pop()
        if FORBIDDEN.match(target):
            return chain
        if target in seen or target not in graph:
            continue
        seen.add(target)
        stack.extend((link, chain + [link]) for link in reversed(graph[target][3]))
    return None


def is_test_code(relative):
    if any(part in ("testing", "bench") for part in relative.parts[:-1]):
        return True
    return relative.stem.endswith("_test") or "_test_" in relative.stem


def widget_uses(root):
    """file:line findings of Qt Widgets in the library sources of app/core."""
    found = []
    core = root / "app" / "core"
    for path in sorted(core.rglob("*")):
        relative = path.relative_to(root)
        if path.suffix not in SOURCES or not path.is_file() or is_test_code(relative):
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            code = line.split("//", 1)[0]
            match = WIDGET_USE.search(code)
            if match:
                found.append(f"{relative}:{number}: app/core uses Qt Widgets ({match.group(0).strip()})")
    return found


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    graph = read_graph(sys.argv[1])
    core = sorted(t for t, (kind, folder, _, _) in graph.items()
                  if kind in LIBRARY_TYPES and (folder == "app/core" or folder.startswith("app/core/")))
    if not core:
        print(f"no app/core library in {sys.argv[1]}")
        return 2
    failures = ["app/core library reaches a UI library: " + " -> ".join(chain)
                for chain in (forbidden_chain(graph, t) for t in core) if chain]
    if len(sys.argv) == 3:
        failures += widget_uses(Path(sys.argv[2]))
    for line in failures:
        print(line)
    if not failures:
        print(f"{len(core)} app/core libraries, none reaches Qt Widgets or a UI folder")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

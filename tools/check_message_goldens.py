#!/usr/bin/env python3
"""Checks that every declared message of app/ has a golden round trip of its payload.

A message is declared once, beside its wing's names, as
`inline constexpr Message<Request, Reply> kName{...};` (the declaration may span lines). A test
pins today's wire with `expectGoldenRoundTrip(kName, "<request>", "<reply>")`
(app/core/foundation/messaging/message_golden_test_support.h): decoding the golden bytes and encoding
them again gives the same bytes. The check fails, as "file:line: message kName has no golden
round trip", on a declaration no test names, and on a constant declared twice. Tests are
*_test.cpp files and files with "_test_" in their name. Comments and string literals are not read.
Usage: check_message_goldens.py [repository root]
"""
import re
import sys

from check_run import app_root, report
from source_text import blank_comments_and_strings, matching

SOURCES = {".h", ".hpp", ".cpp", ".cc"}
DECLARED = re.compile(r"\bMessage\s*<")
CONSTANT = re.compile(r"\s*(?:const\s+)?([A-Za-z_]\w*)\s*[{=]")
GOLDEN = re.compile(r"\bexpectGoldenRoundTrip\s*\(\s*(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\s*,")


def is_test(relative):
    return relative.name.endswith("_test.cpp") or "_test_" in relative.name


def declarations(blank):
    """(line, constant) of each Message<...> constant declared in the blanked text."""
    found = []
    for match in DECLARED.finditer(blank):
        close = matching(blank, match.end() - 1, "<", ">")
        name = CONSTANT.match(blank, close + 1)
        if name:
            found.append((blank.count("\n", 0, match.start()) + 1, name.group(1)))
    return found


def check(root):
    declared = {}  # constant -> where
    found = []
    goldens = set()
    for path in sorted((root / "app").rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        relative = path.relative_to(root)
        blank = blank_comments_and_strings(path.read_text(encoding="utf-8", errors="replace"))
        if is_test(relative):
            goldens.update(GOLDEN.findall(blank))
            continue
        for line, constant in declarations(blank):
            where = f"{relative}:{line}"
            if constant in declared:
                found.append(f"{where}: message {constant} is declared again (first in {declared[constant]})")
            else:
                declared[constant] = where
    for constant, where in declared.items():
        if constant not in goldens:
            found.append(f"{where}: message {constant} has no golden round trip; add "
                         f"expectGoldenRoundTrip({constant}, ...) with today's wire to its wing's tests")
    return found, len(declared)


def main():
    root = app_root()
    if root is None:
        return 2
    found, count = check(root)
    return report(found, f"{len(found)} declared messages without a golden round trip",
                  f"each of the {count} declared messages has a golden round trip")


if __name__ == "__main__":
    sys.exit(main())

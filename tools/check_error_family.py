#!/usr/bin/env python3
"""Checks that every exception class under app/ is one of the common::CodedFailure family.

App services throw one family (code, message, details), so that a catch of the family sees every
failure the app raises. An exception class is a class or struct whose bases lead, through classes
of the repository (app/, common/, platform/), to a standard exception (std::exception and its
kind: runtime_error, logic_error, invalid_argument, ..., or Qt's QException) or to CodedFailure.
One under app/ whose bases lead to a standard exception without passing CodedFailure fails,
printed as "file:line: class X derives from B, not from common::CodedFailure", unless it is a
boundary type of BOUNDARY_TYPES below, each with why it stays outside; a boundary entry that names
no class any more fails too. Test code counts like any other file.
Usage: check_error_family.py [repository root]
"""
import re
import sys
from pathlib import Path

from check_run import app_root, report
from source_text import blank_comments_and_strings

# Exception classes of app/ that stay outside the family: name -> why.
BOUNDARY_TYPES = {
    "AvatarImageError": "thrown inside a QtConcurrent job: a future carries only a QException subclass across "
                        "threads with its type",
}

SOURCES = {".h", ".hpp", ".cpp", ".cc"}
READ = ("app", "common", "platform")
FAMILY_ROOT = "CodedFailure"
HEAD = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(?:alignas\s*\([^)]*\)\s*)?([A-Za-z_]\w*)\s*"
                  r"(?:final\s*)?:(?!:)([^{;]*)\{")
STANDARD = re.compile(r"^(?:::)?std::(?:\w+::)*(?:exception|invalid_argument|out_of_range|\w+_error|bad_\w+|failure|"
                      r"nested_exception)$|"
                      r"^(?:QException|QUnhandledException)$")
BARE_STANDARD = re.compile(r"^(?:exception|runtime_error|logic_error|invalid_argument|out_of_range|domain_error|"
                           r"length_error|range_error|overflow_error|underflow_error|system_error)$")


def bases_of(text):
    """(class name, [base names], offset) of each class head with bases in blanked source text."""
    found = []
    for match in HEAD.finditer(text):
        bases = []
        for base in match.group(2).split(","):
            base = re.sub(r"\b(public|protected|private|virtual)\b", " ", base).strip()
            base = re.sub(r"<.*", "", base).strip()
            if base:
                bases.append(base)
        found.append((match.group(1), bases, match.start()))
    return found


def read_classes(root):
    """name -> [(relative path, line, bases)] for every class with bases under READ."""
    classes = {}
    for top in READ:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            text = blank_comments_and_strings(path.read_text(encoding="utf-8", errors="replace"))
            for name, bases, offset in bases_of(text):
                line = text.count("\n", 0, offset) + 1
                classes.setdefault(name, []).append((path.relative_to(root), line, bases))
    return classes


def roots_of(classes, bases, seen=()):
    """The standard exceptions and family roots the bases lead to."""
    roots = set()
    for base in bases:
        short = base.split("::")[-1]
        if short == FAMILY_ROOT:
            roots.add(FAMILY_ROOT)
        elif STANDARD.match(base) or (BARE_STANDARD.match(base) and base not in classes):
            roots.add(base)
        elif short in classes and short not in seen:
            for _, _, more in classes[short]:
                roots |= roots_of(classes, more, seen + (short,))
    return roots


def check(root):
    classes = read_classes(root)
    found, family, exceptions = [], 0, 0
    for name, places in sorted(classes.items()):
        for relative, line, bases in places:
            if relative.parts[0] != "app":
                continue
            roots = roots_of(classes, bases)
            if not roots:
                continue
            exceptions += 1
            if FAMILY_ROOT in roots:
                family += 1
            elif name not in BOUNDARY_TYPES:
                found.append(f"{relative}:{line}: class {name} derives from {', '.join(sorted(roots))}, "
                             f"not from common::CodedFailure")
    for name in sorted(BOUNDARY_TYPES):
        if name not in classes:
            found.append(f"{Path(__file__).name}: boundary type {name} names no exception class of app/")
    return found, family, exceptions


def main():
    root = app_root()
    if root is None:
        return 2
    found, family, exceptions = check(root)
    return report(found, f"{len(found)} exception classes outside the family; {family} of {exceptions} under app/ are in it",
                  f"{family} of {exceptions} exception classes under app/ are common::CodedFailure, "
                  f"the other {exceptions - family} documented boundary types")


if __name__ == "__main__":
    sys.exit(main())

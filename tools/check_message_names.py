#!/usr/bin/env python3
"""Checks that every message name of app/ is written once, as a constant of a *_message_names.h.

A message name ("area.name") is defined as `inline constexpr MessageName kName{"area.name"};` in the
names header of the wing that answers it, and senders and receivers use that constant. The names
are every name a *_message_names.h defines and every literal a source passes where a message name
is taken (`MessageName{"..."}`). Outside the names headers, the check fails on any such
construction and on any string literal whose text is a name, printed as
"file:line: message name "x" ..."; it also fails on a name two headers define, and on a MessageName
made from anything but a literal (a text read or built at run time) outside the names headers and
the envelope that looks the wire's name up (app/core/foundation/messaging). Comments may name
messages. Tests keep their literals: they pin the wire text, so a test that wrote the constant
would only compare it with itself; but a test's name in the area of declared names ("ocr.x") must
be declared, or the test and its fakes agree on a name the program does not have. Names of areas
no header declares ("a.one", "fake.configure") are the tests' own. Test files are *_test.cpp,
files with "_test_" in their name (test support, test gateways and modules) and whatever lies in a
testing/, testdata/ or *_tests/ folder.
Usage: check_message_names.py [repository root]
"""
import re
import sys

from check_run import app_root, report
from source_text import blank_comments_and_strings, matching

SOURCES = {".h", ".hpp", ".cpp", ".cc"}
NAMES_HEADER = "_message_names.h"
# A literal where a message name is taken, with the constant's name when it declares one.
TAKEN = re.compile(r"\bMessageName(?:\s+(?P<constant>[A-Za-z_]\w*))?\s*[{(]\s*$")
LOOK_BACK = 200  # characters before a literal searched for the MessageName that takes it
# A MessageName made in code: a temporary, or a variable with braces (a name and parentheses may be a
# function that returns one).
CONSTRUCTED = re.compile(r"\bMessageName\s*([({])|\bMessageName\s+[A-Za-z_]\w*\s*(\{)")
ENVELOPE = "app/core/foundation/messaging/"


def is_test(relative):
    folders = relative.parts[:-1]
    if any(part in ("testing", "testdata") or part.endswith("_tests") for part in folders):
        return True
    name = relative.name
    return name.endswith("_test.cpp") or "_test_" in name


def literals(text):
    """The string literals of a C++ source outside comments: (line, the code just before it, its text)."""
    found = []
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c == "R" and text.startswith('R"', i):
            open_paren = text.find("(", i + 2)
            delimiter = ")" + text[i + 2:open_paren] + '"'
            end = text.find(delimiter, open_paren)
            end = n if end < 0 else end + len(delimiter)
            found.append((line, text[max(0, i - LOOK_BACK):i], text[open_paren + 1:end - len(delimiter)]))
            line += text.count("\n", i, end)
            i = end
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            found.append((line, text[max(0, i - LOOK_BACK):i], text[i + 1:j]))
            i = j + 1
        elif c == "'" and not (i > 0 and text[i - 1].isalnum()):  # not a digit separator
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        else:
            i += 1
    return found


def constructions_from_text(text):
    """(line, argument) of each MessageName made from something other than a literal."""
    blank = blank_comments_and_strings(text)
    found = []
    for match in CONSTRUCTED.finditer(blank):
        group = 1 if match.group(1) else 2
        opening = match.group(group)
        close = matching(blank, match.start(group), opening, ")" if opening == "(" else "}")
        argument = " ".join(text[match.start(group) + 1:close].split())
        if argument and not argument.startswith('"'):
            found.append((blank.count("\n", 0, match.start()) + 1, argument))
    return found


def scan(root):
    app = root / "app"
    sources = []
    for path in sorted(app.rglob("*")):
        if path.suffix in SOURCES and path.is_file():
            relative = path.relative_to(root)
            text = path.read_text(encoding="utf-8", errors="replace")
            sources.append((relative, path.name.endswith(NAMES_HEADER), is_test(relative.relative_to("app")),
                            literals(text), constructions_from_text(text)))
    return sources


def check(root):
    sources = scan(root)
    defined = {}  # name -> (where, constant)
    taken = []    # (where, name) of literals passed as names outside the names headers
    found = []
    test_names = []  # (where, name) of literals tests pass as names
    for relative, names_header, test, items, made in sources:
        if not test and not names_header and not relative.as_posix().startswith(ENVELOPE):
            for line, argument in made:
                found.append(f"{relative}:{line}: MessageName made from {argument}; a name is a constant of a "
                             f"*{NAMES_HEADER}, never a text read or built at run time")
        for line, before, text in items:
            match = TAKEN.search(before)
            if not match:
                continue
            where = f"{relative}:{line}"
            if test:
                test_names.append((where, text))
            elif not names_header:
                taken.append((where, text))
            elif text in defined:
                found.append(f'{where}: message name "{text}" is defined again (first in {defined[text][0]})')
            else:
                defined[text] = (where, match.group("constant"))
    for where, text in taken:
        found.append(f'{where}: message name "{text}" made from a literal; define it once in the '
                     f"*{NAMES_HEADER} of the wing that answers it")
    areas = {name.split(".", 1)[0] for name in defined}
    for where, text in test_names:
        if text.split(".", 1)[0] in areas and text not in defined:
            found.append(f'{where}: message name "{text}" is in a declared area but declared nowhere')
    names = set(defined) | {text for _, text in taken}
    taken_at = {where for where, _ in taken}
    for relative, names_header, test, items, _ in sources:
        if test or names_header:
            continue
        for line, _, text in items:
            where = f"{relative}:{line}"
            if text in names and where not in taken_at:
                if text in defined:
                    origin, constant = defined[text]
                    found.append(f'{where}: message name "{text}" written as a literal; use {constant} '
                                 f"({origin.rsplit(':', 1)[0]})")
                else:
                    found.append(f'{where}: message name "{text}" written as a literal')
    return found, len(defined)


def main():
    root = app_root()
    if root is None:
        return 2
    found, count = check(root)
    return report(found, f"{len(found)} message names out of place",
                  f"each of the {count} message names is written once, in its names header")


if __name__ == "__main__":
    sys.exit(main())

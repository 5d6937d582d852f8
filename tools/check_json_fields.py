#!/usr/bin/env python3
"""Checks that JSON fields are read through common/json_fields.h only.

A local field reader is a function or lambda, defined outside common/json_fields.*, that takes a
JSON object (`const Json&`, `const common::Json&` or a pointer to one) and, after it, a key
(`const char*`, `std::string_view`, `const std::string&`, `const QString&`, `QLatin1String`, or a
list of keys), and looks that key up in that object: `object[key]`, `object.find(key)` (`contains`,
`at`, `value`, `count`), or hands both on to another field reader. Each one found fails, printed as
"file:line: name(parameters) reads the field `key` of `object`".
A function that only names a value with a label for its messages (`asInt64(value, label)`) is no
field reader. worker/ and onnx_interpreter/ are left out: they are Qt-free and link no common
library, so they keep their own readers.
Usage: check_json_fields.py [repository root]
"""
import re
import sys
from pathlib import Path

from source_text import matching

SOURCES = {".h", ".hpp", ".cpp", ".cc"}
SKIPPED = {"worker", "onnx_interpreter"}
COMMON = ("common/json_fields.h", "common/json_fields.cpp")
JSON_PARAMETER = re.compile(r"^const\s+(?:common::)?Json\s*[&*]\s*(\w+)$")
KEY_PARAMETER = re.compile(
    r"^(?:const\s+char\s*\*|std::string_view|const\s+std::string\s*&|const\s+QString\s*&|"
    r"(?:const\s+)?QLatin1String\s*&?|std::initializer_list<[^>]*>)\s*(\w+)\s*(?:=.*)?$", re.S)
LOOKUP = r"(?:\[|(?:\.|->)\s*(?:find|contains|at|value|count)\s*\()"
# What may stand between a parameter list and the body it opens.
TO_BODY = re.compile(r"\s*(?:(?:const|noexcept|override|mutable)\b\s*|->\s*[\w:<>,\s*&]+?\s*)*\{")
NAME_BEFORE = re.compile(r"([\w:~]+|\])\s*$")
# Comments, raw and plain strings, character literals (a quote after a digit separates digits).
HIDDEN = re.compile(r"//[^\n]*|/\*.*?\*/|R\"(?P<delimiter>[^()\\\s]{0,16})\(.*?\)(?P=delimiter)\"|"
                    r"\"(?:\\.|[^\"\\\n])*\"|(?<!\w)'(?:\\.|[^'\\\n])*'", re.S)
# A common reader takes an object and then its `key` (or `keys`); a converter of a bare value takes a
# label instead and reads no field.
DECLARED = re.compile(r"^[\w:<>,\s*&]+?\b(\w+)\(const Json& \w+, [\w:<>\s*&]+\bkeys?\b", re.M)


def blank_out(text):
    """The text with comments, strings and character literals turned into spaces, lines kept."""
    return HIDDEN.sub(lambda match: re.sub(r"[^\n]", " ", match.group(0)), text)


def parameters(text):
    parts, depth, current = [], 0, ""
    for ch in text:
        depth += ch in "(<[{"
        depth -= ch in ")>]}"
        if ch == "," and depth == 0:
            parts.append(current.strip())
            current = ""
        else:
            current += ch
    return parts + [current.strip()]


def definitions(text):
    """(name, parameter text, body, offset) of every function or lambda defined in the text."""
    for match in re.finditer(r"\(", text):
        end = matching(text, match.start(), "(", ")")
        params = text[match.start() + 1:end]
        if "Json" not in params:
            continue
        body_start = TO_BODY.match(text, end + 1)
        name = NAME_BEFORE.search(text, max(0, match.start() - 120), match.start())
        if not body_start or not name or name.group(1) in {"if", "for", "while", "switch", "catch", "return"}:
            continue
        open_brace = body_start.end() - 1
        yield name.group(1), params, text[open_brace:matching(text, open_brace, "{", "}") + 1], match.start()


def reads(body, obj, key, readers):
    for lookup in re.finditer(r"(?:\b" + obj + r"|\(\s*\*\s*" + obj + r"\s*\))\s*" + LOOKUP, body):
        opening = lookup.group(0)[-1]
        argument = body[lookup.end():matching(body, lookup.end() - 1, opening, "]" if opening == "[" else ")")]
        if re.search(r"\b" + key + r"\b", argument):
            return True
    handed = re.finditer(r"\b(\w+)\s*\(\s*\*?\s*" + obj + r"\s*,\s*" + key + r"\b", body)
    return any(call.group(1) in readers for call in handed)


def candidates(text):
    """Each function that takes a JSON object and then a key: (name, parameters, object, key, body, line)."""
    for name, params, body, offset in definitions(text):
        names = parameters(params)
        for position, param in enumerate(names):
            obj = JSON_PARAMETER.match(param)
            if not obj:
                continue
            for later in names[position + 1:]:
                if key := KEY_PARAMETER.match(later):
                    yield name, " ".join(params.split()), obj.group(1), key.group(1), body, text.count("\n", 0, offset) + 1


def sources(root):
    for top in sorted(root.iterdir()):
        # Build trees and dot folders hold no sources of ours.
        if not top.is_dir() or top.name in SKIPPED or top.name.startswith((".", "build")):
            continue
        for path in sorted(top.rglob("*")):
            relative = path.relative_to(root)
            if path.suffix in SOURCES and path.is_file() and relative.as_posix() not in COMMON:
                yield relative, blank_out(path.read_text(encoding="utf-8", errors="replace"))


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    header = root / COMMON[0]
    if not header.is_file():
        print(f"no {header}", file=sys.stderr)
        return 2
    # A call that hands an object and a key on reads a field when it goes to a common reader or to a
    # local one; the local ones are found until no new name turns up.
    readers = set(DECLARED.findall(blank_out(header.read_text(encoding="utf-8"))))
    pending = [(relative, found) for relative, text in sources(root) for found in candidates(text)]
    found = []
    while True:
        hits = [(relative, c) for relative, c in pending if reads(c[4], c[2], c[3], readers)]
        found += hits
        pending = [entry for entry in pending if entry not in hits]
        names = {c[0].split("::")[-1] for _, c in hits} - readers
        if not names:
            break
        readers |= names
    for relative, (name, params, obj, key, _, line) in sorted(found, key=lambda entry: (entry[0], entry[1][5])):
        print(f"{relative}:{line}: {name}({params}) reads the field `{key}` of `{obj}`")
    print(f"{len(found)} field readers outside common/json_fields.h" if found
          else "every JSON field is read through common/json_fields.h")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

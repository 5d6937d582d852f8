#!/usr/bin/env python3
"""Checks that app services speak JSON only at their boundaries.

Inside app/core and app/features, a value is typed and a failure is thrown as a common::CodedFailure;
JSON is decoded once and encoded once where a value crosses a boundary. Two things fail outside a
boundary file:
  - an {"ok": false} map built in code: `{"ok", false}` or `["ok"] = false` in any source;
  - a function declared in a header (a free or member function, a signal, or a std::function type)
    that takes or returns common::Json / Json, also inside a template such as QCoro::Task<Json>.
And a function with Json on both sides (`Json f(const Json&)`) fails where no boundary needs one:
in the source file of a service (file-local or not), and in the header of a messages file that
names no message (a codec has a typed side; only the handler of a named message passes Json
through). Those from before this rule are listed in tools/json_pass_through.txt.

A boundary file is one of these, by its name (the stem before .h/.cpp):
  - a messages file: `*_messages`, or `*_message` for a file that answers one message;
  - a provider wire format: `*_wire`;
  - an agent tool's argument or result codec: `*_codec`;
  - channel code: any file under app/core/foundation/channel, and a `*_channel` file that answers a
    method channel; the envelope: any file under app/core/foundation/messaging (the registry and
    the line from a tool window to the main window);
  - a stored file: `*_file`, `*_store`, `*_ledger`, `*_journal` or `*_repository`, and only when
    that file or its .h/.cpp partner reads or writes the disk (QFile, QSaveFile, QDir,
    common/atomic_file.h, SQLite or a database class, the preference store `Prefs` or the secure
    store), since the JSON it handles is the file's own format.
Test code is not service code and is skipped: files named `*_test.*` or `*_test_*.*`, and files under
a `testing/` or `bench/` folder.

Each finding prints as "file:line: what". Usage: check_json_boundaries.py [repository root]
"""
import re
import sys
from pathlib import Path

from source_text import blank_comments_and_strings, matching

SOURCES = {".h", ".cpp"}
ENVELOPE_FOLDERS = ("app/core/foundation/channel/", "app/core/foundation/messaging/")
MESSAGE_STEMS = re.compile(r"_(messages|message)$")
NAMES_A_MESSAGE = re.compile(r"\bMessageName\b|_message_names\.h|\bMessageRegistry\b|foundation/messaging/")
FUNCTION_NAME = re.compile(r"(~?[A-Za-z_][\w:]*)\s*$")

# Functions with Json on both sides that were there before the check read source files and messages
# files naming no message; each goes once its message is typed. One line per file: "path: name ...".
KNOWN_PASS_THROUGH = "tools/json_pass_through.txt"
ROOTS = ("app/core", "app/features")
BOUNDARY_STEMS = re.compile(r"_(messages|message|wire|codec|channel)$")
STORED_STEMS = re.compile(r"_(file|store|ledger|journal|repository)$")
DISK_USE = re.compile(r"\bQFile\b|\bQSaveFile\b|\bQDir\b|common/atomic_file\.h|sqlite3?\b|\w*Database\b|"
                      r"PreferenceStore|preference_store|SecureStor|secure_stor|foundation/storage/prefs\.h|(?-i:\bPrefs\b)", re.IGNORECASE)
OK_FALSE = re.compile(r'\{\s*"ok"\s*,\s*false\s*\}|\[\s*"ok"\s*\]\s*=\s*false\b')
JSON = re.compile(r"\bJson\b")
ACCESS = re.compile(r"\b(public|protected|private|signals|slots|Q_SIGNALS|Q_SLOTS)\b[\w\s]*:(?!:)")
SCOPE_HEAD = re.compile(r"\b(class|struct|union|enum)\b")


def is_test_code(relative):
    parts = relative.parts
    if "testing" in parts[:-1] or "bench" in parts[:-1]:
        return True
    stem = relative.stem
    return stem.endswith("_test") or "_test_" in stem


def partner_texts(path):
    texts = []
    for suffix in SOURCES:
        partner = path.with_suffix(suffix)
        if partner.is_file():
            texts.append(partner.read_text(encoding="utf-8", errors="replace"))
    return texts


def is_boundary(path, relative_to_root):
    if relative_to_root.as_posix().startswith(ENVELOPE_FOLDERS):
        return True
    stem = path.stem
    if BOUNDARY_STEMS.search(stem):
        return True
    if STORED_STEMS.search(stem):
        return any(DISK_USE.search(text) for text in partner_texts(path))
    return False


def top_level_paren(chunk):
    """The index of the first '(' outside angle brackets, or -1."""
    depth = 0
    for i, c in enumerate(chunk):
        if c == "<":
            depth += 1
        elif c == ">" and depth:
            depth -= 1
        elif c == "(" and depth == 0:
            return i
    return -1


def json_sides(chunk):
    """What of this scope-level statement speaks Json, as (what, returns Json, takes Json), or None."""
    chunk = ACCESS.sub(" ", chunk).strip()
    if not JSON.search(chunk):
        return None
    for match in re.finditer(r"std::function\s*<", chunk):
        end = matching(chunk, match.end() - 1, "<", ">")
        signature = chunk[match.end():end]
        if JSON.search(signature):
            paren = top_level_paren(signature)
            result, arguments = (signature[:paren], signature[paren:]) if paren >= 0 else (signature, "")
            return ("a std::function that takes or returns Json", bool(JSON.search(result)),
                    bool(JSON.search(arguments)))
    if chunk.startswith(("using ", "typedef ", "#")):
        return None
    paren = top_level_paren(chunk)
    if paren < 0:
        return None
    head = chunk[:paren]
    if "=" in head and "operator" not in head:
        return None  # a variable with an initialiser
    close = matching(chunk, paren, "(", ")")
    returns, takes = bool(JSON.search(head)), bool(JSON.search(chunk[paren:close + 1]))
    if returns:
        return "a function that returns Json", True, takes
    if takes:
        return "a function that takes Json", False, True
    return None


def is_scope_head(head):
    """Whether a '{' after this text opens a namespace, a class or an extern "C" block."""
    if re.search(r"\bnamespace\b", head) or re.search(r'\bextern\s*""\s*$', head):
        return True
    return bool(SCOPE_HEAD.search(head)) and "=" not in head and top_level_paren(ACCESS.sub(" ", head)) < 0


def declarations_with_json(text):
    """(offset, what, returns Json, takes Json, in a class) of each declaration at namespace or class
    scope that speaks Json; bodies are skipped, so a function's own statements never count."""
    found = []
    classes = []  # for each open scope: whether it is a class
    start = 0
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == ";":
            sides = json_sides(text[start:i])
            if sides:
                found.append((start, *sides, any(classes)))
            start = i + 1
        elif c == "{":
            head = text[start:i]
            if is_scope_head(head):
                classes.append(not re.search(r"\bnamespace\b|\bextern\b", head))
                start = i + 1  # a scope: its statements are read one by one
            else:
                sides = json_sides(head)
                if sides:
                    found.append((start, *sides, any(classes)))
                i = matching(text, i, "{", "}")  # a body or an initialiser: skipped
                start = i + 1
        elif c == "}":
            if classes:
                classes.pop()
            start = i + 1
        elif c == "#" and text[start:i].strip() == "":
            end = text.find("\n", i)
            i = n if end < 0 else end
            start = i
            continue
        i += 1
    return found


LEADING = re.compile(r"(\s+|(public|protected|private|signals|slots|Q_SIGNALS|Q_SLOTS)\b[\w\s]*:(?!:))*")


def line_of(text, offset):
    """The line of the first code at `offset`, past blanks and access specifiers."""
    offset = LEADING.match(text, offset).end()
    return text.count("\n", 0, offset) + 1


def pass_through_findings(relative, path, text):
    """(line, function) of each function with Json on both sides where no boundary needs one: one a
    service's source file keeps to itself or defines, and one a messages file that names no
    message declares (a codec has a typed side; only a handler of a named message has none)."""
    if MESSAGE_STEMS.search(path.stem):
        if path.suffix != ".h" or any(NAMES_A_MESSAGE.search(partner) for partner in partner_texts(path)):
            return []
    elif path.suffix != ".cpp" or is_boundary(path, relative):
        return []
    found = []
    for offset, _, returns, takes, _ in declarations_with_json(text):
        if returns and takes:
            statement = ACCESS.sub(" ", text[offset:])
            alias = re.match(r"\s*using\s+(\w+)\s*=", statement)
            name = alias or FUNCTION_NAME.search(statement[:statement.find("(")])
            found.append((line_of(text, offset), name.group(1) if name else "?"))
    return found


def read_known(path):
    """(file, function) of each known pass-through; none when the list is absent."""
    known = set()
    if path.is_file():
        for line in path.read_text(encoding="utf-8").splitlines():
            line = line.split("#", 1)[0].strip()
            if line:
                file, _, names = line.partition(":")
                known |= {(file.strip(), name) for name in names.split()}
    return known


def findings(root):
    found = []
    known = read_known(root / KNOWN_PASS_THROUGH)
    seen = set()
    for top in ROOTS:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            relative = path.relative_to(root)
            if is_test_code(relative) or relative.as_posix().startswith(ENVELOPE_FOLDERS):
                continue
            text = blank_comments_and_strings(path.read_text(encoding="utf-8", errors="replace"))
            for line, name in pass_through_findings(relative, path, text):
                seen.add((relative.as_posix(), name))
                if (relative.as_posix(), name) not in known:
                    kind = "a messages file that names no message" if MESSAGE_STEMS.search(path.stem) else "a source file"
                    found.append(f"{relative}:{line}: a function that takes and returns Json ({name}), in {kind}")
            if is_boundary(path, relative):
                continue
            raw = path.read_text(encoding="utf-8", errors="replace")
            for match in OK_FALSE.finditer(raw):
                # Only maps in code count: comments and literals are blanked in `text`.
                if text[match.start()] in "{[":
                    found.append(f"{relative}:{line_of(raw, match.start())}: an {{\"ok\": false}} map")
            if path.suffix == ".h":
                for offset, what, _, _, _ in declarations_with_json(text):
                    found.append(f"{relative}:{line_of(text, offset)}: {what}")
    for file, name in sorted(known - seen):
        found.append(f"{file}: {name} is no longer a Json pass-through; take it off {KNOWN_PASS_THROUGH}")
    return found


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    found = findings(root)
    for line in found:
        print(line)
    files = sorted({line.split(":", 1)[0] for line in found})
    print(f"{len(found)} JSON uses outside a boundary file, in {len(files)} files" if found
          else "app services speak JSON only at their boundaries")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

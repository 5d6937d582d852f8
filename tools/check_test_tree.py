"""A made-up source tree for the tests of the checks: written to a temporary folder, checked, compared."""
import subprocess
import sys
import tempfile
from contextlib import contextmanager
from pathlib import Path


@contextmanager
def made_up_tree(files):
    """A temporary root holding `files` (path -> text, a leading newline dropped)."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text.lstrip("\n"), encoding="utf-8")
        yield Path(root)


def run_check(check, root, is_finding):
    """The check's exit status and its finding lines (those `is_finding` keeps), sorted."""
    done = subprocess.run([sys.executable, str(check), str(root)], capture_output=True, text=True)
    return done.returncode, sorted(line for line in done.stdout.splitlines() if is_finding(line))


def findings_differ(found, expected):
    return ("findings differ:\n  got      " + "\n           ".join(found) +
            "\n  expected " + "\n           ".join(sorted(expected)))


def finish(problems):
    for problem in problems:
        print(problem)
    return 1 if problems else 0

#!/usr/bin/env python3
"""Runs check_error_family.py on a small made-up tree: what fails, what the family and its boundary hold."""
import sys
from pathlib import Path

from check_test_tree import findings_differ, finish, made_up_tree, run_check

CHECK = Path(__file__).resolve().parent / "check_error_family.py"

FILES = {
    "common/coded_failure.h": "class CodedFailure : public std::runtime_error {\n};\n",
    "common/timeout.h": "class TimeoutError : public std::runtime_error {\n};\n",
    # Outside the family: directly, through a class of the app, through one of common, and in a
    # test; heads over several lines, a struct, final, a base list with a QObject first.
    "app/core/capture/capture_errors.h": """
// A comment is not code: class Quoted : public std::runtime_error {
class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class CaptureFormatError final : public CaptureError {
};
struct CaptureLimit
    : std::logic_error {
};
class CaptureWait : public QObject, public common::TimeoutError {
};
""",
    "app/core/history/history_errors_test.cpp": "class Fake : public std::invalid_argument {\n};\n",
    # In the family, directly or through another member; a class that is no exception; the boundary type.
    "app/core/ocr/ocr_failure.h": """
class OcrFailure : public common::CodedFailure {
};
class OcrCancelled final : public OcrFailure {
};
class OcrModel : public QObject {
};
""",
    "app/core/account/session/avatar_image.h": "class AvatarImageError : public QException {\n};\n",
}

EXPECTED = [
    "app/core/capture/capture_errors.h:2: class CaptureError derives from std::runtime_error, not from common::CodedFailure",
    "app/core/capture/capture_errors.h:6: class CaptureFormatError derives from std::runtime_error, not from common::CodedFailure",
    "app/core/capture/capture_errors.h:8: class CaptureLimit derives from std::logic_error, not from common::CodedFailure",
    "app/core/capture/capture_errors.h:11: class CaptureWait derives from std::runtime_error, not from common::CodedFailure",
    "app/core/history/history_errors_test.cpp:1: class Fake derives from std::invalid_argument, not from common::CodedFailure",
]


def run(root):
    return run_check(CHECK, root, lambda line: ": " in line and "classes" not in line)


def main():
    problems = []
    with made_up_tree(FILES) as root:
        status, found = run(root)
        if found != sorted(EXPECTED) or status != 1:
            problems.append(f"exit {status}, expected 1; " + findings_differ(found, EXPECTED))
        (root / "app/core/capture/capture_errors.h").unlink()
        (root / "app/core/history/history_errors_test.cpp").unlink()
        status, found = run(root)
        if status != 0:
            problems.append(f"a tree of the family and its boundary type fails:\n  " + "\n  ".join(found))
        (root / "app/core/account/session/avatar_image.h").unlink()
        status, found = run(root)
        if status != 1 or not any("boundary type AvatarImageError" in line for line in found):
            problems.append(f"a boundary type that is gone passes (exit {status}): {found}")
    return finish(problems)


if __name__ == "__main__":
    sys.exit(main())

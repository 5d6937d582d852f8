#!/usr/bin/env python3
"""Runs check_message_goldens.py on a small made-up tree: declarations with and without a golden case."""
import sys
from pathlib import Path

from check_test_tree import findings_differ, finish, made_up_tree, run_check

CHECK = Path(__file__).resolve().parent / "check_message_goldens.py"

FILES = {
    # Declared over several lines, with nested template arguments, and in a comment or a string (not read).
    "app/core/ocr/ocr_messages_declared.h": """
// inline constexpr Message<A, B> kInComment{};
inline constexpr Message<OcrRecognizeRequest, OcrReply> kOcrRecognize{
    kOcrRecognizeRequested, {&decodeA, &encodeA}, {&decodeB, &encodeB}};
inline constexpr Message<std::vector<Pair<int, int>>, NoReply>
    kOcrCancel{kOcrCancelRequested, {}, kNoReply};
const char* text = "Message<A, B> kInString{";
inline constexpr Message<NoPayload, OcrList> kOcrList{kOcrListRequested, kNoPayload, {}};
""",
    "app/core/history/history_messages_declared.h":
        "inline constexpr Message<HistorySave, NoReply> kOcrRecognize{kHistorySaveRequested, {}, kNoReply};\n",
    # Golden cases: qualified, over lines; a case outside a test does not count.
    "app/core/ocr/ocr_messages_test.cpp": """
TEST(OcrGolden, Wire) {
  expectGoldenRoundTrip(app::kOcrRecognize, R"({"requestId":"r"})", "null");
  expectGoldenRoundTrip(
      kOcrCancel, "{}", "null");
}
""",
    "app/core/ocr/ocr_service.cpp": "void f() { expectGoldenRoundTrip(kOcrList, \"{}\", \"null\"); }\n",
}

EXPECTED = [
    "app/core/ocr/ocr_messages_declared.h:2: message kOcrRecognize is declared again "
    "(first in app/core/history/history_messages_declared.h:1)",
    "app/core/ocr/ocr_messages_declared.h:7: message kOcrList has no golden round trip; add "
    "expectGoldenRoundTrip(kOcrList, ...) with today's wire to its wing's tests",
]


def run(root):
    return run_check(CHECK, root, lambda line: ": message " in line)


def main():
    problems = []
    with made_up_tree(FILES) as root:
        code, lines = run(root)
        if code != 1:
            problems.append(f"exit {code} on a tree with faults, not 1")
        if lines != sorted(EXPECTED):
            problems.append(findings_differ(lines, EXPECTED))
        (root / "app/core/history/history_messages_declared.h").unlink()
        (root / "app/core/ocr/ocr_messages_test.cpp").write_text(
            FILES["app/core/ocr/ocr_messages_test.cpp"] + "void g() { expectGoldenRoundTrip(kOcrList, \"{}\", \"null\"); }\n",
            encoding="utf-8")
        code, lines = run(root)
        if code != 0 or lines:
            problems.append(f"exit {code} with {lines} on a tree where each message has its case")
    return finish(problems)


if __name__ == "__main__":
    sys.exit(main())

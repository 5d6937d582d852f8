#!/usr/bin/env python3
"""Runs check_json_boundaries.py on a small made-up tree: what fails, what a boundary may hold."""
import sys
from pathlib import Path

from check_test_tree import findings_differ, finish, made_up_tree, run_check

CHECK = Path(__file__).resolve().parent / "check_json_boundaries.py"

FILES = {
    # A service header: a signature with Json fails, a Json member and a typed signature do not.
    "app/core/ocr/local/ocr_service.h": """
#include "common/json.h"
namespace app {
// Returns a Json reply; a comment is not code: {"ok", false}
class OcrService {
 public:
  QCoro::Task<common::Json> recognize(QString path);
  void record(const Json& event) const;
  QString text(int index) const { Json scratch = Json::object(); return QString(); }
  std::function<void(common::Json)> onEvent;
  common::Json report = common::Json::object();
  std::optional<common::Json> detection;
  QString name() const;
};
common::Json toJson(const OcrLine& line);
}
""",
    "app/core/ocr/local/ocr_service.cpp": """
Json failed() { return Json{{"ok", false}, {"code", "x"}}; }
void mark(Json& reply) { reply["ok"] = false; }
const char* text = R"({"ok": false})";
""",
    # Boundaries by name, and a stored file that does touch the disk.
    "app/core/ocr/local/ocr_messages.h": "common::Json encodeReply(const OcrReply& reply);\n",
    "app/core/ocr/local/ocr_messages.cpp": 'Json refused() { return Json{{"ok", false}}; }\n',
    "app/core/ai/gateway/ai_responses_wire.h": "common::Json requestBody(const Request& request);\n",
    "app/core/agent/tools/ai_agent_ocr_codec.h": "common::Json encodeResult(const Result& result);\n",
    "app/core/foundation/channel/method_reply.h": "common::Json replyOf(const Reply& reply);\n",
    "app/core/history/history_store.h": "common::Json load();\n",
    "app/core/history/history_store.cpp": "#include <QFile>\n",
    # The preference store is a disk too: a repository or store that writes through Prefs.
    "app/core/ai/catalog/provider_repository.h": "QCoro::Task<void> storeProviders(common::Json providers);\n",
    "app/core/ai/catalog/provider_repository.cpp": '#include "app/core/foundation/storage/prefs.h"\n',
    "app/core/color/swatch_store.h": "class SwatchStore {\n  Prefs& prefs_;\n  common::Json swatches() const;\n};\n",
    # A name that claims a stored file without touching the disk is no boundary; neither is a
    # mere mention of preferences in lower case.
    "app/core/color/palette_store.h": "common::Json paletteOf(const Palette& palette);\n",
    "app/core/color/palette_repository.h": "// Kept apart from the prefs.\ncommon::Json palettes();\n",
    # A service's source file keeps no Json pass-through of its own; a boundary's source file may.
    "app/core/ocr/local/ocr_layout.cpp": """
namespace {
Json merged(const Json& first, const Json& second) { return first; }
}
static QCoro::Task<common::Json> widened(common::Json value) { co_return value; }
Json encoded(const OcrLine& line) { return Json::object(); }
""",
    "app/core/ai/gateway/ai_responses_wire.cpp": "Json merged(const Json& first) { return first; }\n",
    # A header renamed into a messages file: a Json pass-through that answers no named message.
    "app/core/ocr/local/ocr_engine_messages.h": "QCoro::Task<common::Json> recognize(common::Json request);\n",
    # A messages file that names its message may hold the handler; the envelope is untyped by design.
    "app/core/ocr/local/ocr_cancel_messages.h":
        '#include "app/core/ocr/ocr_message_names.h"\nQCoro::Task<common::Json> answerCancel(const common::Json& payload);\n',
    "app/core/foundation/messaging/main_window_sender.h":
        "using Sender = std::function<QCoro::Task<common::Json>(common::Json payload)>;\n",
    # A pass-through from before the check is listed; an entry that no longer occurs fails.
    "app/core/ocr/local/ocr_pipeline.cpp": "Json carried(const Json& value) { return value; }\n",
    "tools/json_pass_through.txt": "# known\napp/core/ocr/local/ocr_pipeline.cpp: carried gone\n",
    # Test code is skipped.
    "app/core/ocr/local/ocr_service_test.cpp": 'Json fake() { return Json{{"ok", false}}; }\n',
    "app/core/ocr/local/testing/ocr_fakes.h": "common::Json reply();\n",
    "app/features/ocr/ocr_test_support.h": "common::Json reply();\n",
}

EXPECTED = [
    "app/core/color/palette_repository.h:2: a function that returns Json",
    "app/core/color/palette_store.h:1: a function that returns Json",
    "app/core/ocr/local/ocr_service.cpp:1: an {\"ok\": false} map",
    "app/core/ocr/local/ocr_service.cpp:2: an {\"ok\": false} map",
    "app/core/ocr/local/ocr_service.h:6: a function that returns Json",
    "app/core/ocr/local/ocr_service.h:7: a function that takes Json",
    "app/core/ocr/local/ocr_service.h:9: a std::function that takes or returns Json",
    "app/core/ocr/local/ocr_service.h:14: a function that returns Json",
    "app/core/ocr/local/ocr_layout.cpp:2: a function that takes and returns Json (merged), in a source file",
    "app/core/ocr/local/ocr_layout.cpp:4: a function that takes and returns Json (widened), in a source file",
    "app/core/ocr/local/ocr_engine_messages.h:1: a function that takes and returns Json (recognize), "
    "in a messages file that names no message",
    "app/core/ocr/local/ocr_pipeline.cpp: gone is no longer a Json pass-through; take it off tools/json_pass_through.txt",
]


def main():
    problems = []
    with made_up_tree(FILES) as root:
        status, found = run_check(CHECK, root, lambda line: line.startswith("app/"))
        if found != sorted(EXPECTED):
            problems.append(findings_differ(found, EXPECTED))
        if status != 1:
            problems.append(f"exit status {status}, expected 1 for a tree with findings")
        for name in list(FILES):
            if any(part in name for part in ("ocr_service", "palette_", "ocr_layout", "ocr_engine_messages")):
                (root / name).unlink()
        (root / "tools/json_pass_through.txt").write_text("app/core/ocr/local/ocr_pipeline.cpp: carried\n")
        status, found = run_check(CHECK, root, lambda line: True)
        if status != 0:
            problems.append("a tree of boundaries and tests fails:\n" + "\n".join(found))
    return finish(problems)


if __name__ == "__main__":
    sys.exit(main())

#pragma once
// The OCR window's session map: what the tool-group window keeps of the tab and what a history
// record stores as its module state.

#include <optional>

#include "app/features/ocr/ocr_session_snapshot.h"
#include "common/json.h"

namespace app {

class OcrController;

common::Json exportOcrSession(const OcrController& controller);
// None for a value that is not a map. Throws common::JsonTypeError for a mistyped "error",
// "requestRevision" or "durationMs".
std::optional<OcrSessionSnapshot> decodeOcrSession(const common::Json& session);
// Restores a decoded map; on a format error the controller is left as it was.
void restoreOcrSession(OcrController& controller, const common::Json& session);

}  // namespace app

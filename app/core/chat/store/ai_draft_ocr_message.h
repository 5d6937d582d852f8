#pragma once

#include <QString>

#include "common/json.h"

namespace app {

// One recognition by the main window's OCR service, as the chat's draft takes it.
struct AiDraftRecognition {
  bool ok = false;
  QString code;  // the failure's code; empty when the reply named none as text
  QString text;  // the recognised text as given
};

// The OCR service's reply map read once: "ok" counts only as the boolean true; "code" and "text"
// only as text.
AiDraftRecognition draftRecognitionFromReply(const common::Json& reply);

}  // namespace app

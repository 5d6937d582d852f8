#pragma once

#include <QString>

#include "app/core/agent/tools/text_file_agent_document_service.h"
#include "common/json.h"

namespace app {

// document.create's arguments and answer; the answer is shared with the document steps of batches.

struct AiAgentDocumentArguments {
  QString path;
  QString content;
  QString format;  // "markdown" when not given
  bool overwrite = false;
};

// The arguments read, or an AiAgentToolFailure "invalidArguments" with the text the model is told.
AiAgentDocumentArguments decodeDocumentArguments(const common::Json& arguments);
// {"ok": true, "path", "format", "bytes"}.
common::Json encodeDocumentWritten(const DocumentWritten& document);

}  // namespace app

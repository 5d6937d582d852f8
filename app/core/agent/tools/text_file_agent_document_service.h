#pragma once

#include <QString>

#include "common/json.h"

namespace app {

// Writes a Markdown, text or HTML document the model composed; shared by document.create and the
// document steps of batches. The content is written as given, atomically.
class TextFileAgentDocumentService {
 public:
  // {"ok": true, "path", "format", "bytes"} or {"ok": false, "code", "error"}; throws when the
  // file cannot be written.
  common::Json create(const QString& content, const QString& format, bool overwrite, const QString& path) const;
};

}  // namespace app

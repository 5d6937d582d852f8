#pragma once

#include <QString>

#include <cstdint>

namespace app {

// A document written: its path, its format as normalised and its size on disk.
struct DocumentWritten {
  QString path;
  QString format;
  std::int64_t bytes = 0;
};

// Writes a Markdown, text or HTML document the model composed; shared by document.create and the
// document steps of batches. The content is written as given, atomically.
class TextFileAgentDocumentService {
 public:
  // The document written. A refusal throws AiAgentToolFailure ("unsupportedFormat",
  // "alreadyExists"); other exceptions say the file could not be written.
  DocumentWritten create(const QString& content, const QString& format, bool overwrite, const QString& path) const;
};

}  // namespace app

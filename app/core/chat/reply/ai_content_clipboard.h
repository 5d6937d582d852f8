#pragma once

#include <QString>

#include <optional>

#include "common/expected.h"

class QMimeData;

namespace app {

// One chat reply on the clipboard in three forms at once: the Markdown source as plain text, a
// formatted HTML document, and the exact Markdown in the program's own format, which a paste into
// the composer prefers. On the GUI thread.
class AiContentClipboard {
 public:
  static inline const QString kMarkdownMimeType = QStringLiteral("application/x-quorvel-markdown-v1");

  // The three forms of a reply.
  static QMimeData* mimeDataFor(const QString& markdown);
  // Puts the reply on the clipboard; the error's message is what the caller shows.
  static common::Expected<void> copy(const QString& markdown);
  // What a paste of this data gives: the private Markdown, else Markdown from the HTML, else the
  // plain text; none when nothing usable is there.
  static std::optional<QString> pasteTextOf(const QMimeData& data);
  static std::optional<QString> read();
};

}  // namespace app

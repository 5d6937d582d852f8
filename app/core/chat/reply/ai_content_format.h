#pragma once

#include <QString>

namespace app {

// A chat reply between its stored Markdown, a self-styled and sanitised HTML fragment (the rich
// copy), and back from clipboard HTML to Markdown (the rich paste). Stateless and pure.
class AiContentFormat {
 public:
  static QString toHtml(const QString& markdown);
  // Markdown, trimmed, from clipboard HTML with or without the envelope.
  static QString fromHtml(const QString& html);
  // The part of a clipboard HTML text that holds the copied fragment: by the byte offsets of a
  // "StartFragment:"/"EndFragment:" header where one is usable, else between the fragment comments.
  static QString extractFragment(const QString& html);
};

}  // namespace app

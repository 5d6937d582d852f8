#pragma once

#include <optional>
#include <vector>

#include <QString>

namespace app {

// The language of a recognised text, by the Unicode scripts of its characters.
struct OcrLanguageProvenance {
  std::optional<QString> language;  // none for a text without letters of a known script
  double confidence = 0.0;
  bool reliable = false;
};

struct OcrLanguageCount {
  QString code;
  QString label;
  qint64 count = 0;
};

// Decided by the trimmed text; the empty text gives no language.
OcrLanguageProvenance ocrLanguageProvenance(const QString& text);

// Characters per language code by script, in first-seen order. Ideographs count as Japanese when
// the text holds kana; Latin letters count as "en".
std::vector<OcrLanguageCount> ocrLanguageBreakdown(const QString& text);

}  // namespace app

#include "app/core/ocr/local/ocr_language_provenance.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <QList>

namespace app {

namespace {

using Counts = std::vector<std::pair<const char*, qint64>>;

const char* labelOf(const std::string& code) {
  if (code == "zh") return "中文";
  if (code == "ja") return "日语";
  if (code == "ko") return "韩语";
  if (code == "ru") return "俄语";
  return "英文";
}

std::optional<const char*> scriptCode(char32_t c, bool hasKana) {
  const QChar::Script script = QChar::script(c);
  switch (script) {
    case QChar::Script_Han:
      return hasKana ? "ja" : "zh";
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
      return "ja";
    case QChar::Script_Hangul:
      return "ko";
    case QChar::Script_Cyrillic:
      return "ru";
    case QChar::Script_Latin:
      return "en";
    default:
      return std::nullopt;
  }
}

Counts count(const QString& text) {
  const auto codePoints = text.toUcs4();
  bool hasKana = false;
  for (const char32_t c : codePoints) {
    const auto script = QChar::script(c);
    hasKana = hasKana || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
  }
  Counts counts;
  for (const char32_t c : codePoints) {
    const auto code = scriptCode(c, hasKana);
    if (!code) continue;
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == *code; });
    if (it == counts.end()) counts.emplace_back(*code, 1);
    else ++it->second;
  }
  return counts;
}

}  // namespace

OcrLanguageProvenance ocrLanguageProvenance(const QString& text) {
  const QString trimmed = text.trimmed();
  const Counts counts = count(trimmed);
  qint64 total = 0;
  const std::pair<const char*, qint64>* best = nullptr;
  for (const auto& entry : counts) {
    total += entry.second;
    if (!best || entry.second > best->second) best = &entry;
  }
  if (!best) return {};
  const double confidence = static_cast<double>(best->second) / static_cast<double>(total);
  return {QString::fromLatin1(best->first), confidence, confidence >= 0.6 && total >= 2};
}

std::vector<OcrLanguageCount> ocrLanguageBreakdown(const QString& text) {
  std::vector<OcrLanguageCount> list;
  for (const auto& [code, n] : count(text))
    list.push_back({QString::fromLatin1(code), QString::fromUtf8(labelOf(code)), n});
  return list;
}

}  // namespace app

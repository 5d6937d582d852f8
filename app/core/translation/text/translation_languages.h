#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// The twelve product languages, their Chinese labels and the other names users give them.
class TranslationLanguages {
 public:
  // zh-Hans, zh-Hant, en, hi, es, ar, bn, fr, ru, pt, ur, de.
  static const QStringList& productCodes();
  // A product code, a native alias (some lead outside the product set) or a Chinese label; exact match.
  static std::optional<QString> codeForLabel(const QString& text);
  // "zh" is "zh-Hans"; everything else stays.
  static QString canonicalizeLegacyCode(const QString& code);
  static bool isSupportedCode(const std::optional<QString>& code);
  // The Chinese label of a product code, else the code itself.
  static QString labelFor(const QString& code);
  static bool isLatinScript(const QString& code);
};

}  // namespace app

#pragma once

#include <QString>

#include "app/core/translation/text/language_detection_result.h"

namespace app {

// Code points per writing system, in the order han, kana, hangul, arabic, thai, devanagari,
// bengali, cyrillic, latin.
struct LanguageScriptCounts {
  qint64 han = 0;
  qint64 kana = 0;
  qint64 hangul = 0;
  qint64 arabic = 0;
  qint64 thai = 0;
  qint64 devanagari = 0;
  qint64 bengali = 0;
  qint64 cyrillic = 0;
  qint64 latin = 0;

  qint64 total() const { return han + kana + hangul + arabic + thai + devanagari + bengali + cyrillic + latin; }
  // The letters of the script that writes the language code (Latin for any code without its own).
  qint64 scriptFamilyLetters(const QString& code) const;
};

LanguageScriptCounts languageScriptCounts(const QString& text);
// Web and e-mail addresses, paths, numbers and currency signs blanked; pieces with code symbols dropped.
QString stripNonLinguisticTokens(const QString& text);
// Settles texts written mainly in a script of a single product language.
LanguageDetectionResult detectByScript(const QString& text);
// The same for a trimmed text and its counts after stripping, for callers that need the counts too.
LanguageDetectionResult detectByScriptCounts(const QString& trimmed, const LanguageScriptCounts& strippedCounts);

bool hasUrduEvidence(const QString& text);
// More traditional than simplified evidence characters.
bool hasTraditionalChineseEvidence(const QString& text);

}  // namespace app

#pragma once

#include <QString>

#include <optional>

namespace app {

// Letters per script, each code point in at most one class.
struct ScriptCounts {
  qint64 latin = 0;
  qint64 han = 0;
  qint64 kana = 0;
  qint64 hangul = 0;
  qint64 arabic = 0;
  qint64 thai = 0;
  qint64 cyrillic = 0;
  qint64 devanagari = 0;
  qint64 bengali = 0;

  qint64 total() const { return latin + nonLatin(); }
  qint64 nonLatin() const { return han + kana + hangul + arabic + thai + cyrillic + devanagari + bengali; }
  double ratioOf(qint64 count) const { return total() == 0 ? 0.0 : double(count) / double(total()); }
};

ScriptCounts countScripts(const QString& text);
// A code, alias or name of a target language ("pt-BR", "中文", "Chinese (Traditional)") as its code.
std::optional<QString> canonicalTargetLanguage(const QString& language);
// True when an output of at least 12 letters cannot be in the target language by its script.
bool scriptContradictsTargetLanguage(const QString& targetLanguage, const QString& output);

}  // namespace app

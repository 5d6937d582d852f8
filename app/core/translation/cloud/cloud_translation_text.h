#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace app {

// One piece of a long source text and the whitespace that followed it (empty for the last).
struct CloudSegment {
  QString text;
  QString separator;
};

struct CloudTranslationParsedOutput {
  QString translatedText;
  QString detectedSourceLanguage;
  QStringList warnings;
};

inline constexpr qsizetype kCloudSegmentSize = 4000;

// Pieces of at most `size` UTF-16 units, broken after the last line feed or blank that fits.
std::vector<CloudSegment> splitCloudSegments(const QString& text, qsizetype size = kCloudSegmentSize);
// The translations with the source's separators between them.
QString joinCloudSegments(const std::vector<QString>& translations, const std::vector<QString>& separators);

struct CloudTranslationPrompt {
  static QString system(const QString& tier, int attempt, const QString& targetLanguage);
  static QString user(const QString& sourceLanguage, const QString& targetLanguage, const QString& segment);
};

// Whether the translated text is written in the target language's script; unknown targets pass.
bool matchesTargetLanguage(const QString& text, const QString& targetLanguage);

}  // namespace app

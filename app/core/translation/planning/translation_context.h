#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace app {

// Insertion-ordered source-to-rendering pairs.
using TranslationTermList = std::vector<std::pair<QString, QString>>;

// What one segment request carries of the translation so far: the fixed requirements, terms and
// style, and the tails of the segment just finished.
struct TranslationContext {
  QString requirements = fixedRequirements();
  QString previousSourceTail;
  QString previousTranslationTail;
  TranslationTermList terms;
  TranslationTermList names;
  std::optional<QString> style;
  qint64 tailTokenLimit = 0;

  // The requirements every context of the product carries.
  static QString fixedRequirements();

  // The context for the following segment: the same terms, style and limit, the tails of this one.
  TranslationContext next(const QString& sourceText, const QString& translation) const;
  bool isEmpty() const;
  // The lines that go to the model with the segment; empty only for an empty context.
  QString toPromptText() const;
  // The prompt text a translation request carries: none for an empty context.
  std::optional<QString> requestText() const;

  bool operator==(const TranslationContext&) const = default;
};

// The last two sentences of a text, cut to its last tokenLimit code points when they are larger.
QString translationContextTail(const QString& text, qint64 tokenLimit);

}  // namespace app

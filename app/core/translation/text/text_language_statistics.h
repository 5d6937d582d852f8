#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace app {

struct TextLanguageCount {
  QString code;
  QString label;
  qint64 count = 0;
};

// A maximal stretch of one language; neutral characters join the run in progress, and those before
// the first coded character form a run without a code.
struct TextLanguageRun {
  std::optional<QString> code;
  QString text;
  bool operator==(const TextLanguageRun&) const = default;
};

class LanguageIdentifier;

// The characters of a text per language, by the Unicode block of each character: the counts in the
// order each language first occurs, and their total.
class TextLanguageStatistics {
 public:
  // Latin letters count for `preferredLanguageCode` when that is a Latin-script language, else "en".
  static TextLanguageStatistics analyze(const QString& text,
                                        const std::optional<QString>& preferredLanguageCode = std::nullopt);

  // The text cut into runs of one language. Latin letters are "en" unless the identifier, when
  // given, reliably names another Latin-script language for the run.
  static std::vector<TextLanguageRun> runs(const QString& text, const LanguageIdentifier* identifier = nullptr);

  const std::vector<TextLanguageCount>& counts() const { return counts_; }
  qint64 total() const { return total_; }
  // "英语：5 · 中文：2 · 共计：7 字"; "共计：12 字" for one language; "" for none.
  QString format() const;

 private:
  std::vector<TextLanguageCount> counts_;
  qint64 total_ = 0;
};

}  // namespace app

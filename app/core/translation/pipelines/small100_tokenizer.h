#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QString>

#include "common/coded_failure.h"

namespace app {

// A "tokenizer.json" that does not hold a usable byte-pair vocabulary.
class Small100TokenizerFormatError : public common::CodedFailure {
 public:
  explicit Small100TokenizerFormatError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("SMALL100_TOKENIZER_FORMAT"), text) {}
};

// "sourceTokenLimitExceeded(<count>/<limit>)"; the limit is always 1022.
class Small100TokenLimitExceeded : public common::CodedFailure {
 public:
  explicit Small100TokenLimitExceeded(qint64 count);
  qint64 count() const { return count_; }
  qint64 limit() const { return 1022; }

 private:
  qint64 count_;
};

// The byte-pair tokenizer of SMaLL-100: vocabulary ids of a source text (no language, start or end
// id), the text of generated ids, and the context's glossary applied to the source. Immutable.
class Small100Tokenizer {
 public:
  // A missing or unreadable file throws std::system_error naming the path.
  static Small100Tokenizer fromFile(const QString& path);
  // Throws Small100TokenizerFormatError.
  static Small100Tokenizer fromJson(const std::string& text);

  // Throws Small100TokenLimitExceeded when maxLength is given (>= 0) and the id count is above it.
  std::vector<qint64> encode(const QString& text, qint64 maxLength = -1) const;
  QString decode(const std::vector<qint64>& ids) const;
  // The source with the context's term and name lists substituted, within fixed bounds.
  QString applyBoundedTranslationTerms(const QString& source, const QString& context) const;

  qint64 unknownId() const { return unknownId_; }

 private:
  Small100Tokenizer() = default;

  // Merged symbols are interned: each has its text, its vocabulary id (or -1) and, per right
  // neighbour, the rank and result of their merge.
  struct Merge {
    qint64 rank;
    int result;
  };
  int intern(const std::string& symbol);
  void addMerge(const std::string& left, const std::string& right, qint64 rank);
  // Appends the vocabulary id of each piece of one word ("▁" + word); -1 for a piece the vocabulary lacks.
  void mergeWord(const std::u32string& word, std::vector<qint64>& pieceIds) const;
  qint64 vocabIdOf(const std::string& piece) const;

  std::unordered_map<std::string, qint64> vocab_;
  std::unordered_map<qint64, std::string> reverse_;
  std::unordered_set<qint64> specialIds_;
  qint64 unknownId_ = 0;

  std::vector<qint64> symbolVocabIds_;
  std::unordered_map<std::string, int> symbolIndex_;
  std::unordered_map<char32_t, int> codePointSymbol_;
  std::unordered_map<std::uint64_t, Merge> merges_;  // (left << 32 | right) -> merge
};

}  // namespace app

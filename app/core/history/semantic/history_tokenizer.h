#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace app {

// Token ids of a text with the tokenizer's special tokens, at most maxLength of them.
class HistoryTokenizer {
 public:
  virtual ~HistoryTokenizer() = default;
  virtual std::vector<std::int64_t> encode(std::string_view text, std::int64_t maxLength) const = 0;

  // A Unigram tokenizer when the file's "model" says "type": "Unigram", WordPiece otherwise.
  // Throws the parser's error for a file it cannot read.
  static std::unique_ptr<HistoryTokenizer> fromJson(std::string_view json);
};

}  // namespace app

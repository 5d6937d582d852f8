#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "onnx_interpreter/tokenizers/token_template.h"

namespace onnxi {

// BERT-style tokenizer over the WordPiece vocabulary of a tokenizer.json file. Immutable once
// loaded; encode keeps no state.
class WordPieceTokenizer {
public:
    // Throws FormatError: the parser's own message for text that is not JSON, otherwise one
    // starting "Invalid WordPiece tokenizer.json: ".
    static WordPieceTokenizer fromJson(std::string_view json);

    // Throws StateError when a word needs the unknown token and the vocabulary lacks it.
    std::vector<std::int64_t> encode(std::string_view text, std::int64_t maxLength) const;

private:
    WordPieceTokenizer() = default;
    std::vector<std::u32string> normalizeAndSplit(std::string_view text) const;
    std::vector<std::u32string> wordpiece(const std::u32string& word) const;
    std::vector<std::int64_t> rawIds(std::string_view text) const;

    std::unordered_map<std::u32string, std::int64_t> vocab_;
    std::u32string continuingSubwordPrefix_ = U"##";
    std::u32string unkToken_ = U"[UNK]";
    std::int64_t maxInputCharsPerWord_ = 100;
    bool lowercase_ = true;
    bool stripAccents_ = true;
    std::int64_t clsId_ = -1;
    std::int64_t sepId_ = -1;
    std::optional<TokenTemplate> single_;
};

}  // namespace onnxi

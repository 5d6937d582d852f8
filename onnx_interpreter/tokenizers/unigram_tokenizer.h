#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "onnx_interpreter/tokenizers/token_template.h"

namespace onnxi {

// Sentence-piece style tokenizer over the Unigram vocabulary of a tokenizer.json file. Immutable
// once loaded; encode keeps no state.
class UnigramTokenizer {
public:
    // Throws FormatError: the parser's own message for text that is not JSON, otherwise one
    // starting "Invalid Unigram tokenizer.json: ".
    static UnigramTokenizer fromJson(std::string_view json);
    // A file that cannot be read throws std::system_error naming the path.
    static UnigramTokenizer fromFile(const std::string& path);

    // At most `maxLength` ids when the template's special tokens fit in it.
    std::vector<std::int64_t> encode(std::string_view text, std::int64_t maxLength) const;

    const std::unordered_map<std::int64_t, std::string>& idToPiece() const { return idToPiece_; }
    const std::string& replacement() const { return replacement_; }

private:
    UnigramTokenizer() = default;
    std::u32string normalize(std::string_view text) const;
    std::vector<std::int64_t> rawIds(std::string_view text) const;

    std::unordered_map<std::u32string, std::int64_t> pieceToId_;
    std::unordered_map<std::u32string, double> pieceScores_;
    std::unordered_map<std::int64_t, std::string> idToPiece_;
    std::int64_t unkId_ = 0;
    std::size_t maxPieceLength_ = 1;
    double unkScore_ = -10.0;
    std::string replacement_ = "\u2581";
    bool addPrefixSpace_ = true;
    std::optional<TokenTemplate> single_;
};

}  // namespace onnxi

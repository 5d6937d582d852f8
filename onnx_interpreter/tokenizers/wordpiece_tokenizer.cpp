#include "onnx_interpreter/tokenizers/wordpiece_tokenizer.h"

#include <stdexcept>

#include "onnx_interpreter/tensor/errors.h"
#include "onnx_interpreter/tokenizers/tokenizer_json.h"
#include "onnx_interpreter/tokenizers/unicode_text.h"

namespace onnxi {
namespace {

using Json = nlohmann::json;

bool isDropped(char32_t c) {
    return c == 0x0000 || c == 0xFFFD || (c <= 0x1F && c != 0x09 && c != 0x0A && c != 0x0D) ||
           (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           c == 0xFEFF;
}

bool isWhitespace(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isCjkIdeograph(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x2A6DF) || (c >= 0x2A700 && c <= 0x2B73F) || (c >= 0x2B740 && c <= 0x2B81F) ||
           (c >= 0x2B820 && c <= 0x2CEAF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

bool isPunctuation(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E) ||
           (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF0F) ||
           (c >= 0xFF1A && c <= 0xFF20);
}

const Json* member(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool readBool(const Json& object, const char* name, bool fallback) {
    const Json* value = member(object, name);
    if (value == nullptr) return fallback;
    if (!value->is_boolean()) throw std::invalid_argument(std::string("normalizer.") + name + " is not a bool");
    return value->get<bool>();
}

std::u32string readString(const Json& model, const char* name, std::u32string fallback) {
    const Json* value = member(model, name);
    if (value == nullptr) return fallback;
    if (!value->is_string()) throw std::invalid_argument(std::string("model.") + name + " is not a string");
    return decodeUtf8(value->get<std::string>());
}

}  // namespace

WordPieceTokenizer WordPieceTokenizer::fromJson(std::string_view json) {
    const Json root = parseTokenizerJson(json);
    try {
        const Json* model = &tokenizerModel(root);
        const auto vocab = model->find("vocab");
        if (vocab == model->end() || !vocab->is_object()) throw std::invalid_argument("model.vocab is not an object");

        WordPieceTokenizer tokenizer;
        for (const auto& [token, id] : vocab->items()) {
            if (!id.is_number()) throw std::invalid_argument("model.vocab[\"" + token + "\"] is not a number");
            tokenizer.vocab_[decodeUtf8(token)] = truncatedInteger(id);
        }
        if (const auto normalizer = root.find("normalizer"); normalizer != root.end() && !normalizer->is_null()) {
            if (!normalizer->is_object()) throw std::invalid_argument("normalizer is not an object");
            tokenizer.lowercase_ = readBool(*normalizer, "lowercase", true);
            tokenizer.stripAccents_ = readBool(*normalizer, "strip_accents", tokenizer.lowercase_);
        }
        const auto& words = tokenizer.vocab_;
        tokenizer.single_ = readSingleTemplate(root, [&words](const std::string& name) -> std::optional<std::int64_t> {
            const auto it = words.find(decodeUtf8(name));
            if (it == words.end()) return std::nullopt;
            return it->second;
        });
        tokenizer.continuingSubwordPrefix_ = readString(*model, "continuing_subword_prefix", U"##");
        tokenizer.unkToken_ = readString(*model, "unk_token", U"[UNK]");
        if (const Json* limit = member(*model, "max_input_chars_per_word")) {
            if (!limit->is_number_integer()) throw std::invalid_argument("model.max_input_chars_per_word is not an integer");
            tokenizer.maxInputCharsPerWord_ = limit->get<std::int64_t>();
        }
        const auto idOf = [&words](const std::u32string& token) {
            const auto it = words.find(token);
            return it == words.end() ? std::int64_t{-1} : it->second;
        };
        tokenizer.clsId_ = idOf(U"[CLS]");
        tokenizer.sepId_ = idOf(U"[SEP]");
        return tokenizer;
    } catch (const std::exception& e) {
        throw FormatError(std::string("Invalid WordPiece tokenizer.json: ") + e.what());
    }
}

std::vector<std::u32string> WordPieceTokenizer::normalizeAndSplit(std::string_view text) const {
    std::u32string cleaned;
    for (const char32_t c : decodeUtf8(text)) {
        if (isDropped(c)) continue;
        if (isWhitespace(c)) {
            cleaned.push_back(U' ');
        } else if (isCjkIdeograph(c)) {
            cleaned += {U' ', c, U' '};
        } else {
            cleaned.push_back(c);
        }
    }
    if (lowercase_) {
        std::u32string lowered;
        lowered.reserve(cleaned.size());
        for (const char32_t c : cleaned) {
            if (const std::u32string* form = lowercaseForm(c)) {
                lowered += *form;
            } else {
                lowered.push_back(c);
            }
        }
        cleaned = std::move(lowered);
    }
    if (stripAccents_) {
        std::u32string stripped;
        stripped.reserve(cleaned.size());
        for (const char32_t c : cleaned) {
            if (c >= 0xAC00 && c <= 0xD7A3) {
                const char32_t s = c - 0xAC00;
                stripped.push_back(0x1100 + s / 588);
                stripped.push_back(0x1161 + (s % 588) / 28);
                if (s % 28 != 0) stripped.push_back(0x11A7 + s % 28);
            } else if (const std::u32string* form = accentStripped(c)) {
                stripped += *form;
            } else {
                stripped.push_back(c);
            }
        }
        cleaned = std::move(stripped);
    }
    std::vector<std::u32string> words;
    std::u32string current;
    const auto flush = [&] {
        if (!current.empty()) words.push_back(std::move(current));
        current.clear();
    };
    for (const char32_t c : cleaned) {
        if (isWhitespace(c)) {
            flush();
        } else if (isPunctuation(c)) {
            flush();
            words.emplace_back(1, c);
        } else {
            current.push_back(c);
        }
    }
    flush();
    return words;
}

std::vector<std::u32string> WordPieceTokenizer::wordpiece(const std::u32string& word) const {
    if (static_cast<std::int64_t>(word.size()) > maxInputCharsPerWord_) return {unkToken_};
    std::vector<std::u32string> pieces;
    std::size_t start = 0;
    while (start < word.size()) {
        bool found = false;
        for (std::size_t end = word.size(); end > start; --end) {
            std::u32string candidate = word.substr(start, end - start);
            if (start > 0) candidate.insert(0, continuingSubwordPrefix_);
            if (vocab_.count(candidate) != 0) {
                pieces.push_back(std::move(candidate));
                start = end;
                found = true;
                break;
            }
        }
        if (!found) return {unkToken_};
    }
    return pieces;
}

std::vector<std::int64_t> WordPieceTokenizer::rawIds(std::string_view text) const {
    std::vector<std::int64_t> ids;
    for (const std::u32string& word : normalizeAndSplit(text)) {
        for (const std::u32string& piece : wordpiece(word)) {
            auto it = vocab_.find(piece);
            if (it == vocab_.end()) it = vocab_.find(unkToken_);
            if (it == vocab_.end()) {
                throw StateError("WordPiece vocabulary has no unknown token \"" + encodeUtf8(unkToken_) + "\"");
            }
            ids.push_back(it->second);
        }
    }
    return ids;
}

std::vector<std::int64_t> WordPieceTokenizer::encode(std::string_view text, std::int64_t maxLength) const {
    const std::int64_t reserved = single_ ? countSpecials(*single_) : 2;
    std::vector<std::int64_t> ids = truncateSingle(rawIds(text), maxLength - reserved);
    if (single_) return applyTemplate(*single_, ids);
    std::vector<std::int64_t> out;
    if (clsId_ != -1) out.push_back(clsId_);
    out.insert(out.end(), ids.begin(), ids.end());
    if (sepId_ != -1) out.push_back(sepId_);
    return out;
}

}  // namespace onnxi

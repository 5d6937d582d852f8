#include "onnx_interpreter/tokenizers/unigram_tokenizer.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "onnx_interpreter/tensor/errors.h"
#include "onnx_interpreter/tokenizers/tokenizer_json.h"
#include "onnx_interpreter/tokenizers/unicode_text.h"

namespace onnxi {
namespace {

using Json = nlohmann::json;

bool isNormalizerSpace(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200D) ||
           c == 0x3000 || c == 0xFEFF;
}

// Applies one Metaspace entry over the settings read so far.
void readMetaspace(const Json& entry, std::string& replacement, bool& addPrefixSpace) {
    if (const auto it = entry.find("replacement"); it != entry.end()) {
        if (!it->is_string()) throw std::invalid_argument("Metaspace replacement must be a string");
        replacement = it->get<std::string>();
    }
    if (const auto it = entry.find("add_prefix_space"); it != entry.end()) {
        if (!it->is_boolean()) throw std::invalid_argument("Metaspace add_prefix_space must be a bool");
        addPrefixSpace = it->get<bool>();
    } else {
        const auto scheme = entry.find("prepend_scheme");
        addPrefixSpace = !(scheme != entry.end() && scheme->is_string() && scheme->get<std::string>() == "never");
    }
}

bool isType(const Json& value, const char* type) {
    if (!value.is_object()) return false;
    const auto it = value.find("type");
    return it != value.end() && it->is_string() && it->get<std::string>() == type;
}

}  // namespace

UnigramTokenizer UnigramTokenizer::fromJson(std::string_view json) {
    const Json root = parseTokenizerJson(json);
    try {
        const Json* model = &tokenizerModel(root);
        const auto vocab = model->find("vocab");
        if (vocab == model->end() || !vocab->is_array()) throw std::invalid_argument("model.vocab is not an array");

        UnigramTokenizer tokenizer;
        double lowestScore = 0.0;
        std::int64_t id = 0;
        for (const Json& entry : *vocab) {
            if (!entry.is_array() || entry.size() < 2 || !entry[0].is_string() || !entry[1].is_number()) {
                throw std::invalid_argument("model.vocab[" + std::to_string(id) + "] is not a [piece, score] pair");
            }
            const std::string piece = entry[0].get<std::string>();
            const std::u32string codePoints = decodeUtf8(piece);
            const double score = entry[1].get<double>();
            tokenizer.pieceToId_[codePoints] = id;
            tokenizer.pieceScores_[codePoints] = score;
            tokenizer.idToPiece_[id] = piece;
            tokenizer.maxPieceLength_ = std::max(tokenizer.maxPieceLength_, codePoints.size());
            lowestScore = std::min(lowestScore, score);
            ++id;
        }
        if (const auto unk = model->find("unk_id"); unk != model->end() && !unk->is_null()) {
            if (!unk->is_number()) throw std::invalid_argument("model.unk_id is not a number");
            tokenizer.unkId_ = truncatedInteger(*unk);
        }
        if (const auto pre = root.find("pre_tokenizer"); pre != root.end()) {
            if (isType(*pre, "Metaspace")) {
                readMetaspace(*pre, tokenizer.replacement_, tokenizer.addPrefixSpace_);
            } else if (isType(*pre, "Sequence")) {
                const auto list = pre->find("pretokenizers");
                if (list != pre->end() && !list->is_null()) {
                    if (!list->is_array()) throw std::invalid_argument("pre_tokenizer.pretokenizers is not an array");
                    for (const Json& element : *list) {
                        if (!element.is_object()) {
                            throw std::invalid_argument("an element of pre_tokenizer.pretokenizers is not an object");
                        }
                        if (isType(element, "Metaspace")) {
                            readMetaspace(element, tokenizer.replacement_, tokenizer.addPrefixSpace_);
                        }
                    }
                }
            }
        }
        const auto& pieces = tokenizer.pieceToId_;
        tokenizer.single_ = readSingleTemplate(root, [&pieces](const std::string& name) -> std::optional<std::int64_t> {
            const auto it = pieces.find(decodeUtf8(name));
            if (it == pieces.end()) return std::nullopt;
            return it->second;
        });
        tokenizer.unkScore_ = lowestScore - 10.0;
        return tokenizer;
    } catch (const std::exception& e) {
        throw FormatError(std::string("Invalid Unigram tokenizer.json: ") + e.what());
    }
}

UnigramTokenizer UnigramTokenizer::fromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) throw std::system_error(EIO, std::generic_category(), "cannot read " + path);
    return fromJson(text.str());
}

std::u32string UnigramTokenizer::normalize(std::string_view text) const {
    const std::u32string composed = composeNfc(decodeUtf8(text));
    std::u32string folded;
    folded.reserve(composed.size());
    bool lastWasSpace = false;
    const auto write = [&](char32_t c) {
        if (isNormalizerSpace(c)) {
            if (!lastWasSpace) folded.push_back(U' ');
            lastWasSpace = true;
        } else {
            folded.push_back(c);
            lastWasSpace = false;
        }
    };
    for (const char32_t c : composed) {
        if (const std::u32string* replacement = compatibilityForm(c)) {
            for (const char32_t r : *replacement) write(r);
        } else {
            write(c);
        }
    }
    const std::u32string marker = decodeUtf8(replacement_);
    std::u32string out;
    out.reserve(folded.size() + marker.size());
    for (const char32_t c : folded) {
        if (c == U' ') {
            out += marker;
        } else {
            out.push_back(c);
        }
    }
    if (addPrefixSpace_ && !out.empty() && out.compare(0, marker.size(), marker) != 0) out.insert(0, marker);
    return out;
}

std::vector<std::int64_t> UnigramTokenizer::rawIds(std::string_view text) const {
    const std::u32string normalized = normalize(text);
    const std::size_t n = normalized.size();
    constexpr double kNone = -std::numeric_limits<double>::infinity();
    std::vector<double> best(n + 1, kNone);
    std::vector<std::size_t> start(n + 1, 0);
    std::vector<std::optional<std::int64_t>> pieceId(n + 1);
    best[0] = 0.0;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = i > maxPieceLength_ ? i - maxPieceLength_ : 0; j < i; ++j) {
            if (best[j] == kNone) continue;
            const std::u32string piece = normalized.substr(j, i - j);
            const auto score = pieceScores_.find(piece);
            if (score == pieceScores_.end()) continue;
            const double candidate = best[j] + score->second;
            if (candidate > best[i]) {
                best[i] = candidate;
                start[i] = j;
                pieceId[i] = pieceToId_.at(piece);
            }
        }
        if (best[i] == kNone) {
            best[i] = best[i - 1] + unkScore_;
            start[i] = i - 1;
            pieceId[i].reset();
        }
    }
    std::vector<std::int64_t> ids;
    for (std::size_t p = n; p > 0; p = start[p]) ids.push_back(pieceId[p].value_or(unkId_));
    std::reverse(ids.begin(), ids.end());
    return ids;
}

std::vector<std::int64_t> UnigramTokenizer::encode(std::string_view text, std::int64_t maxLength) const {
    const std::int64_t specials = single_ ? countSpecials(*single_) : 0;
    std::vector<std::int64_t> ids = truncateSingle(rawIds(text), maxLength - specials);
    return single_ ? applyTemplate(*single_, ids) : ids;
}

}  // namespace onnxi

#include "app/core/history/semantic/history_tokenizer.h"

#include "common/json.h"
#include "onnx_interpreter/tokenizers/unigram_tokenizer.h"
#include "onnx_interpreter/tokenizers/wordpiece_tokenizer.h"

namespace app {

namespace {

template <class Tokenizer>
class WrappedTokenizer final : public HistoryTokenizer {
 public:
  explicit WrappedTokenizer(Tokenizer tokenizer) : tokenizer_(std::move(tokenizer)) {}
  std::vector<std::int64_t> encode(std::string_view text, std::int64_t maxLength) const override {
    return tokenizer_.encode(text, maxLength);
  }

 private:
  Tokenizer tokenizer_;
};

bool isUnigram(std::string_view json) {
  const common::Json parsed = common::Json::parse(json, nullptr, false);
  if (!parsed.is_object()) return false;
  const auto model = parsed.find("model");
  if (model == parsed.end() || !model->is_object()) return false;
  const auto type = model->find("type");
  return type != model->end() && type->is_string() && type->get<std::string>() == "Unigram";
}

}  // namespace

std::unique_ptr<HistoryTokenizer> HistoryTokenizer::fromJson(std::string_view json) {
  if (isUnigram(json)) {
    return std::make_unique<WrappedTokenizer<onnxi::UnigramTokenizer>>(onnxi::UnigramTokenizer::fromJson(json));
  }
  return std::make_unique<WrappedTokenizer<onnxi::WordPieceTokenizer>>(onnxi::WordPieceTokenizer::fromJson(json));
}

}  // namespace app

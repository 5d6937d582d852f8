#include "host/inference/prompt_tokens.h"

#include <limits>
#include <string>

namespace host {

namespace {

bool appendTokens(const llama_vocab* vocab, const std::string& text, bool addSpecial, bool parseSpecial,
                  std::vector<llama_token>& tokens) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return false;
  const auto length = static_cast<int32_t>(text.size());
  // A first call without room gives the negated count.
  const int32_t needed = -llama_tokenize(vocab, text.data(), length, nullptr, 0, addSpecial, parseSpecial);
  if (needed <= 0) return needed == 0;
  const std::size_t start = tokens.size();
  tokens.resize(start + static_cast<std::size_t>(needed));
  const int32_t written =
      llama_tokenize(vocab, text.data(), length, tokens.data() + start, needed, addSpecial, parseSpecial);
  if (written < 0) return false;
  tokens.resize(start + static_cast<std::size_t>(written));
  return true;
}

}  // namespace

std::optional<std::vector<llama_token>> tokenizePrompt(const llama_vocab* vocab, const TranslationPrompt& prompt) {
  std::vector<llama_token> tokens;
  bool first = true;
  for (const PromptSegment& segment : prompt.segments) {
    if (!appendTokens(vocab, segment.text, first, segment.special, tokens)) return std::nullopt;
    first = false;
  }
  if (first && !appendTokens(vocab, std::string(), true, false, tokens)) return std::nullopt;
  return tokens;
}

}  // namespace host

#include "host/inference/prompt_tokens.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <list>
#include <string>
#include <string_view>

namespace host {

namespace {

// A token that llama.cpp finds by its text before it tokenizes the rest, with its whitespace rules.
struct SpecialToken {
  std::string_view text;
  llama_token id;
  bool stripLeft;
  bool stripRight;
};

// A piece of the prompt while it is split: text (findable as special tokens or not) or a token.
struct Fragment {
  std::string_view text;
  bool findSpecial = false;
  const SpecialToken* token = nullptr;
};

bool appendTokens(const llama_vocab* vocab, std::string_view text, bool addSpecial, std::vector<llama_token>& tokens) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return false;
  const auto length = static_cast<int32_t>(text.size());
  // A first call without room gives the negated count.
  const int32_t needed = -llama_tokenize(vocab, text.data(), length, nullptr, 0, addSpecial, false);
  if (needed <= 0) return needed == 0;
  const std::size_t start = tokens.size();
  tokens.resize(start + static_cast<std::size_t>(needed));
  const int32_t written = llama_tokenize(vocab, text.data(), length, tokens.data() + start, needed, addSpecial, false);
  if (written < 0) return false;
  tokens.resize(start + static_cast<std::size_t>(written));
  return true;
}

// The vocabulary's special tokens, longest text first: the order in which llama.cpp looks for them.
std::vector<SpecialToken> specialTokens(const llama_vocab* vocab) {
  constexpr int kFound = LLAMA_TOKEN_ATTR_CONTROL | LLAMA_TOKEN_ATTR_USER_DEFINED | LLAMA_TOKEN_ATTR_UNKNOWN;
  std::vector<SpecialToken> special;
  const int32_t count = llama_vocab_n_tokens(vocab);
  for (llama_token id = 0; id < count; ++id) {
    const int attributes = llama_vocab_get_attr(vocab, id);
    if ((attributes & kFound) == 0) continue;
    const char* text = llama_vocab_get_text(vocab, id);
    if (text == nullptr || *text == '\0') continue;
    special.push_back({text, id, (attributes & LLAMA_TOKEN_ATTR_LSTRIP) != 0,
                       (attributes & LLAMA_TOKEN_ATTR_RSTRIP) != 0});
  }
  std::stable_sort(special.begin(), special.end(),
                   [](const SpecialToken& a, const SpecialToken& b) { return a.text.size() > b.text.size(); });
  return special;
}

// Splits the template's own text at every special token, as llama.cpp does for a whole prompt;
// the request's values are never searched.
std::list<Fragment> splitAtSpecialTokens(const TranslationPrompt& prompt, const std::vector<SpecialToken>& special) {
  std::list<Fragment> fragments;
  for (const PromptSegment& segment : prompt.segments) {
    if (!segment.text.empty()) fragments.push_back({segment.text, segment.special, nullptr});
  }
  for (const SpecialToken& token : special) {
    for (auto it = fragments.begin(); it != fragments.end(); ++it) {
      if (it->token != nullptr || !it->findSpecial) continue;
      const std::size_t match = it->text.find(token.text);
      if (match == std::string_view::npos) continue;
      if (match > 0) fragments.insert(it, {it->text.substr(0, match), true, nullptr});
      fragments.insert(it, {{}, false, &token});
      // The rest is searched again on the next turn of the loop.
      it->text.remove_prefix(match + token.text.size());
      if (it->text.empty()) {
        it = std::prev(fragments.erase(it));
      } else {
        --it;
      }
    }
  }
  return fragments;
}

std::string_view trimLeft(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  return text;
}

void trimRight(std::string& text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
}

// What the vocabulary puts around a text when special tokens are added (its BOS, EOS, ...).
bool wrapperTokens(const llama_vocab* vocab, std::vector<llama_token>& before, std::vector<llama_token>& after) {
  std::vector<llama_token> wrapped;
  std::vector<llama_token> bare;
  if (!appendTokens(vocab, "a", true, wrapped) || !appendTokens(vocab, "a", false, bare) || bare.empty()) return false;
  const auto at = std::search(wrapped.begin(), wrapped.end(), bare.begin(), bare.end());
  if (at == wrapped.end()) return false;
  before.assign(wrapped.begin(), at);
  after.assign(at + static_cast<std::ptrdiff_t>(bare.size()), wrapped.end());
  return true;
}

}  // namespace

std::optional<std::vector<llama_token>> tokenizePrompt(const llama_vocab* vocab, const TranslationPrompt& prompt) {
  std::vector<llama_token> tokens;
  std::vector<llama_token> after;
  if (!wrapperTokens(vocab, tokens, after)) return std::nullopt;
  const std::vector<SpecialToken> special = specialTokens(vocab);

  // Text between two special tokens is tokenized as one run, as in a single call, so that runs
  // start with the word-start piece exactly where a whole-prompt call puts one.
  std::string run;
  bool stripNext = false;
  const auto flush = [&] {
    if (run.empty()) return true;
    const bool ok = appendTokens(vocab, run, false, tokens);
    run.clear();
    return ok;
  };
  for (const Fragment& fragment : splitAtSpecialTokens(prompt, special)) {
    if (fragment.token == nullptr) {
      const std::string_view text = stripNext ? trimLeft(fragment.text) : fragment.text;
      stripNext = stripNext && text.empty();
      run += text;
      continue;
    }
    if (fragment.token->stripLeft) trimRight(run);
    if (!flush()) return std::nullopt;
    tokens.push_back(fragment.token->id);
    stripNext = fragment.token->stripRight;
  }
  if (!flush()) return std::nullopt;
  tokens.insert(tokens.end(), after.begin(), after.end());
  return tokens;
}

}  // namespace host

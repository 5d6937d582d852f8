#pragma once

#include <llama.h>

#include <optional>
#include <vector>

#include "host/inference/translation_prompt.h"

namespace host {

// Tokenizes a prompt as one llama_tokenize call with special tokens added and special-token text
// parsed would, except that special-token text is found only in the template's own pieces: the
// request's values stay text whatever they hold. A prompt whose values hold no special-token text
// gets exactly the tokens of that single call. Nullopt when llama.cpp refuses a piece.
std::optional<std::vector<llama_token>> tokenizePrompt(const llama_vocab* vocab, const TranslationPrompt& prompt);

}  // namespace host

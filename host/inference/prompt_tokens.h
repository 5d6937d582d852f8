#pragma once

#include <llama.h>

#include <optional>
#include <vector>

#include "host/inference/translation_prompt.h"

namespace host {

// Tokenizes a prompt piece by piece: special-token text is parsed only in the template's own
// pieces; the model's start tokens are added once, before the first piece. Nullopt when
// llama.cpp refuses a piece.
std::optional<std::vector<llama_token>> tokenizePrompt(const llama_vocab* vocab, const TranslationPrompt& prompt);

}  // namespace host

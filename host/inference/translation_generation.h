#pragma once

#include <llama.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/inference/decoding_config.h"
#include "host/inference/translation_prompt.h"
#include "host/inference/translation_report.h"
#include "host/inference/translation_runtime.h"

namespace host {

// One translation request as the runtime sees it.
struct TranslationRunRequest {
  PromptRequest prompt;
  std::string sourceLanguage;  // not used by the runtime
  std::string targetLanguage;  // not used by the runtime
  std::uint64_t maxNewTokens = 0;
  DecodingConfig decodingConfig;
  std::string requestId;
  std::string priority;
  std::int64_t deadlineAtMs = 0;  // Unix epoch milliseconds; 0 or below: none
};

// The text of each generated token as soon as it is sampled, on the run's thread, in order; the
// pieces together are the run's output text. A cancel it sets stops the run before the next token.
using TranslationPieceSink = std::function<void(std::string_view piece)>;

// Runs one translation on `runtime`, filling `output` and the runtime's report with the text,
// stop reason, timings and failure facts; an error (translationFailure of the failure code) when it
// failed, was cancelled or ran out of time. Runs of one runtime take turns. Never throws.
common::Expected<void> generateTranslation(TranslationNativeRuntime& runtime, const TranslationRunRequest& request,
                                           const std::function<bool()>& isCancelled, TranslationRunOutput* output,
                                           const TranslationPieceSink& onPiece = {});

struct SamplerFree {
  void operator()(llama_sampler* sampler) const { llama_sampler_free(sampler); }
};
using SamplerPtr = std::unique_ptr<llama_sampler, SamplerFree>;

// The run's sampler chain: repetition penalties unless the penalty is 1, then top-k, top-p,
// temperature and seeded sampling, or greedy sampling when the temperature is 0 or topK is 1.
// Null when llama.cpp gives no chain.
SamplerPtr makeSamplerChain(const DecodingConfig& config, const llama_vocab* vocab);

// The text of a token, special tokens rendered.
std::string tokenToPiece(const llama_vocab* vocab, llama_token token);

}  // namespace host

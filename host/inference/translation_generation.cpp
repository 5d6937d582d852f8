#include "host/inference/translation_generation.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/inference/prompt_tokens.h"
#include "host/inference/repetition_detector.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Every run figure of the report goes back to its default before a run.
void resetRunFields(TranslationExecutionReport& report) {
  const TranslationExecutionReport defaults;
  report.tokenizerMs = defaults.tokenizerMs;
  report.promptTokens = defaults.promptTokens;
  report.formattedPromptTokens = defaults.formattedPromptTokens;
  report.generatedTokens = defaults.generatedTokens;
  report.promptDecodeMs = defaults.promptDecodeMs;
  report.promptTokensPerSecond = defaults.promptTokensPerSecond;
  report.generatedTokensPerSecond = defaults.generatedTokensPerSecond;
  report.totalTokensPerSecond = defaults.totalTokensPerSecond;
  report.decoderMs = defaults.decoderMs;
  report.detokenizeMs = defaults.detokenizeMs;
  report.eosTokenId = defaults.eosTokenId;
  report.sampledFinalTokenId = defaults.sampledFinalTokenId;
  report.sampledFinalTokenIsEog = defaults.sampledFinalTokenIsEog;
  report.chatTemplatePresent = defaults.chatTemplatePresent;
  report.addGenerationPrompt = defaults.addGenerationPrompt;
  report.translationContextApplied = defaults.translationContextApplied;
  report.contextTokenEstimate = defaults.contextTokenEstimate;
  report.totalMs = defaults.totalMs;
  report.failureStage = defaults.failureStage;
  report.nativeStatus = defaults.nativeStatus;
  report.nativeReturnCode = defaults.nativeReturnCode;
}

// Copies the runtime's report into a run's output, which keeps its own time and byte figures.
void copyReportInto(const TranslationExecutionReport& report, TranslationExecutionReport& output) {
  TranslationExecutionReport copy = report;
  copy.tokenizerMs = output.tokenizerMs;
  copy.promptDecodeMs = output.promptDecodeMs;
  copy.decoderMs = output.decoderMs;
  copy.detokenizeMs = output.detokenizeMs;
  copy.inputBytes = output.inputBytes;
  copy.outputBytes = output.outputBytes;
  copy.generatedTokens = output.generatedTokens;
  output = std::move(copy);
}

class RunFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One generation, with the runtime's runLock held throughout.
class Generation {
 public:
  Generation(TranslationNativeRuntime& runtime, const TranslationRunRequest& request,
             const std::function<bool()>& isCancelled, TranslationRunOutput& output, const TranslationPieceSink& onPiece,
             Clock::time_point start)
      : runtime_(runtime),
        request_(request),
        output_(output),
        onPiece_(onPiece),
        start_(start),
        stopCheck_{isCancelled, request.deadlineAtMs},
        vocab_(llama_model_get_vocab(runtime.model())) {}

  common::Expected<void> run();

 private:
  common::Expected<void> generate();
  common::Expected<void> stop(std::int32_t returnCode);
  void finish(bool ok, const std::string& stage, const std::string& nativeStatus, std::int64_t returnCode);
  void decodePrompt(std::vector<llama_token>& tokens);
  void clearMemory() { llama_memory_clear(llama_get_memory(runtime_.context()), true); }

  TranslationNativeRuntime& runtime_;
  const TranslationRunRequest& request_;
  TranslationRunOutput& output_;
  const TranslationPieceSink& onPiece_;
  TranslationExecutionReport& figures_ = output_.report;  // the run's own times and bytes
  Clock::time_point start_;
  TranslationStopCheck stopCheck_;
  const llama_vocab* vocab_;

  std::string stage_ = "unknown";
  std::int64_t generated_ = 0;
  std::string text_;
  std::int32_t lastDecodeResult_ = 0;
  Clock::time_point tokenizeStart_;
  Clock::time_point detokenizeStart_;
  bool detokenizing_ = false;
};

common::Expected<void> Generation::run() {
  TranslationExecutionReport& report = runtime_.report;
  report.requestId = request_.requestId;
  if (!request_.priority.empty()) report.requestedPriority = request_.priority;
  report.actualRunVerified = false;
  resetRunFields(report);
  report.promptPolicyId = kPromptPolicyId;
  report.promptFamily = runtime_.promptFamily();
  report.promptVariant = request_.prompt.promptVariant;

  output_ = TranslationRunOutput{};
  figures_.inputBytes = static_cast<std::int64_t>(request_.prompt.text.size());
  copyReportInto(report, figures_);

  runtime_.activeStopCheck = &stopCheck_;
  tokenizeStart_ = Clock::now();
  try {
    return generate();
  } catch (const std::exception& error) {
    if (stage_ == "tokenize" && figures_.tokenizerMs == 0.0) figures_.tokenizerMs = millisSince(tokenizeStart_);
    if (detokenizing_) figures_.detokenizeMs += millisSince(detokenizeStart_);
    const std::string status = nativeStatusForFailure(error.what(), stage_);
    finish(false, stage_, status, lastDecodeResult_);
    return translationFailure(status);
  } catch (...) {
    if (detokenizing_) figures_.detokenizeMs += millisSince(detokenizeStart_);
    finish(false, stage_, "native_runtime_failed", lastDecodeResult_);
    return translationFailure("native_runtime_failed");
  }
}

common::Expected<void> Generation::generate() {
  TranslationExecutionReport& report = runtime_.report;
  if (!isValidDecodingConfig(request_.decodingConfig)) {
    finish(false, "validate", "invalid_config", 0);
    return translationFailure("translationDecodingConfigInvalid");
  }
  if (stopCheck_.shouldStop()) return stop(0);
  clearMemory();

  stage_ = "tokenize";
  const TranslationPrompt prompt = buildTranslationPrompt(
      runtime_.promptFamily(), llama_model_chat_template(runtime_.model(), nullptr), request_.prompt, report);
  std::optional<std::vector<llama_token>> tokens = tokenizePrompt(vocab_, prompt);
  if (!tokens || tokens->empty()) throw RunFailure("translationTokenizeFailed");
  figures_.tokenizerMs = millisSince(tokenizeStart_);
  report.promptTokens = static_cast<std::int64_t>(tokens->size());
  report.formattedPromptTokens = report.promptTokens;
  report.eosTokenId = llama_vocab_eos(vocab_);

  stage_ = "prompt_decode";
  decodePrompt(*tokens);
  if (lastDecodeResult_ == 2) return stop(2);

  stage_ = "sample";
  SamplerPtr sampler = makeSamplerChain(request_.decodingConfig, vocab_);
  if (!sampler) throw RunFailure("translationSamplerInitFailed");
  RepetitionDetector repetition;
  bool reachedLimit = true;
  while (static_cast<std::uint64_t>(generated_) < request_.maxNewTokens) {
    if (stopCheck_.shouldStop()) return stop(lastDecodeResult_);
    stage_ = "sample";
    // Sampling also accepts the token into the chain (penalties see each token once).
    llama_token token = llama_sampler_sample(sampler.get(), runtime_.context(), -1);
    report.sampledFinalTokenId = token;
    report.sampledFinalTokenIsEog = llama_vocab_is_eog(vocab_, token);
    if (report.sampledFinalTokenIsEog) {
      output_.stopReason = "eog";
      reachedLimit = false;
      break;
    }
    stage_ = "detokenize";
    detokenizing_ = true;
    detokenizeStart_ = Clock::now();
    const std::string piece = tokenToPiece(vocab_, token);
    text_ += piece;
    figures_.detokenizeMs += millisSince(detokenizeStart_);
    detokenizing_ = false;
    ++generated_;
    if (onPiece_) onPiece_(piece);
    if (repetition.push(token, piece, generated_)) {
      output_.stopReason = "repeated_output";
      output_.repetitionDetected = true;
      reachedLimit = false;
      break;
    }
    stage_ = "token_decode";
    const auto decodeStart = Clock::now();
    lastDecodeResult_ = llama_decode(runtime_.context(), llama_batch_get_one(&token, 1));
    figures_.decoderMs += millisSince(decodeStart);
    if (lastDecodeResult_ == 2) return stop(2);
    if (lastDecodeResult_ != 0) throw RunFailure("translationDecodeFailed");
  }
  if (reachedLimit) output_.stopReason = "token_limit";
  finish(true, "unknown", "ok", 0);
  return {};
}

void Generation::decodePrompt(std::vector<llama_token>& tokens) {
  // llama.cpp aborts the process on a batch larger than its batch size, so such a prompt, or one
  // that cannot fit the context at all, fails here instead.
  const std::size_t limit = std::min(llama_n_batch(runtime_.context()), llama_n_ctx(runtime_.context()));
  if (tokens.size() > limit) throw RunFailure("translationPromptDecodeFailed");
  const auto start = Clock::now();
  lastDecodeResult_ =
      llama_decode(runtime_.context(), llama_batch_get_one(tokens.data(), static_cast<std::int32_t>(tokens.size())));
  figures_.promptDecodeMs = millisSince(start);
  if (lastDecodeResult_ != 0 && lastDecodeResult_ != 2) throw RunFailure("translationPromptDecodeFailed");
}

common::Expected<void> Generation::stop(std::int32_t returnCode) {
  const bool deadline = stopCheck_.deadlinePassed();
  output_.stopReason = deadline ? "deadlineExceeded" : "cancelled";
  finish(false, output_.stopReason, deadline ? "deadline_exceeded" : "cancelled", returnCode);
  return translationFailure(deadline ? "translationDeadlineExceeded" : "translationCancelled");
}

void Generation::finish(bool ok, const std::string& stage, const std::string& nativeStatus, std::int64_t returnCode) {
  TranslationExecutionReport& report = runtime_.report;
  output_.generatedTokens = generated_;
  output_.reachedTokenLimit = output_.stopReason == "token_limit";
  figures_.outputBytes = static_cast<std::int64_t>(text_.size());
  figures_.generatedTokens = generated_;

  report.totalMs = millisSince(start_);
  report.tokenizerMs = figures_.tokenizerMs;
  report.promptDecodeMs = figures_.promptDecodeMs;
  report.decoderMs = figures_.decoderMs;
  report.detokenizeMs = figures_.detokenizeMs;
  report.inputBytes = figures_.inputBytes;
  report.outputBytes = figures_.outputBytes;
  report.generatedTokens = generated_;
  updateTokenRates(report);
  report.failureStage = ok ? "unknown" : stage;
  report.nativeStatus = nativeStatus;
  report.nativeReturnCode = returnCode;
  report.actualRunVerified = ok && !text_.empty();

  output_.text = text_;
  clearMemory();
  copyReportInto(report, figures_);
  runtime_.activeStopCheck = nullptr;
}

}  // namespace

SamplerPtr makeSamplerChain(const DecodingConfig& config, const llama_vocab* vocab) {
  SamplerPtr chain(llama_sampler_chain_init(llama_sampler_chain_default_params()));
  if (!chain) return chain;
  if (config.repetitionPenalty != 1.0f) {
    llama_sampler_chain_add(chain.get(), llama_sampler_init_penalties(llama_vocab_n_tokens(vocab), config.repeatLastN,
                                                                      config.repetitionPenalty, 0.0f, 0.0f));
  }
  if (config.temperature > 0.0f && config.topK > 1) {
    llama_sampler_chain_add(chain.get(), llama_sampler_init_top_k(config.topK));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_top_p(config.topP, 1));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_temp(config.temperature));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_dist(static_cast<std::uint32_t>(config.seed)));
  } else {
    llama_sampler_chain_add(chain.get(), llama_sampler_init_greedy());
  }
  return chain;
}

std::string tokenToPiece(const llama_vocab* vocab, llama_token token) {
  std::vector<char> buffer(256, '\0');
  std::int32_t length =
      llama_token_to_piece(vocab, token, buffer.data(), static_cast<std::int32_t>(buffer.size()), 0, true);
  if (length < 0) {
    buffer.assign(static_cast<std::size_t>(-length) + 1, '\0');
    length = llama_token_to_piece(vocab, token, buffer.data(), static_cast<std::int32_t>(buffer.size()), 0, true);
  }
  if (length <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

common::Expected<void> generateTranslation(TranslationNativeRuntime& runtime, const TranslationRunRequest& request,
                                           const std::function<bool()>& isCancelled, TranslationRunOutput* output,
                                           const TranslationPieceSink& onPiece) {
  const Clock::time_point start = Clock::now();
  if (output == nullptr) return translationFailure("translationBadResult");
  std::lock_guard lock(runtime.runLock);
  return Generation(runtime, request, isCancelled, *output, onPiece, start).run();
}

}  // namespace host

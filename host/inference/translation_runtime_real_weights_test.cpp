// The host's llama.cpp runtime on real weights: Gemma 3 270M (a small base model, not a
// translator) as the bootstrap installs it. Its output is not judged here, only the paths: the
// real vocabulary, a greedy run, streamed tokens, and a cancellation part-way.
#include "host/inference/translation_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "host/inference/translation_generation.h"

namespace host {
namespace {

std::string weights() { return std::getenv("GEMMA_WEIGHTS_GGUF"); }

TranslationLoadRequest loadRequest() {
  TranslationLoadRequest request;
  request.path = weights();
  request.modelId = "translation/gemma-3-270m";
  request.promptFamily = "translateGemma";
  request.planRequestId = "plan-real";
  request.taskKind = "translation";
  request.requestedBackend = "cpu";
  request.requestedPriority = "background";
  request.cpuThreads = 1;  // ggml's waiting threads spin, which a busy machine punishes
  request.cpuBatchThreads = 1;
  request.contextTokens = 1024;
  return request;
}

TranslationRunRequest runRequest(std::uint64_t maxNewTokens) {
  TranslationRunRequest request;
  request.prompt = {"The weather is nice today.", "en", "de", "English", "German", "", ""};
  request.sourceLanguage = "en";
  request.targetLanguage = "de";
  request.maxNewTokens = maxNewTokens;
  request.decodingConfig.temperature = 0;
  request.decodingConfig.repetitionPenalty = 1.0f;
  request.requestId = "real-1";
  request.priority = "foreground";
  return request;
}

class RealWeightsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(std::filesystem::is_regular_file(weights())) << weights() << ": run scripts/bootstrap";
    common::Expected<std::unique_ptr<TranslationNativeRuntime>> loaded = loadTranslationModel(loadRequest());
    ASSERT_TRUE(loaded) << loaded.error().code.toStdString();
    runtime_ = loaded->release();
  }
  static void TearDownTestSuite() { delete runtime_; }
  static TranslationNativeRuntime* runtime_;
};

TranslationNativeRuntime* RealWeightsTest::runtime_ = nullptr;

TEST_F(RealWeightsTest, TokenisesWithTheRealVocabularyAndRunsGreedily) {
  ASSERT_NE(runtime_, nullptr);
  const llama_vocab* vocab = llama_model_get_vocab(runtime_->model());
  EXPECT_EQ(llama_vocab_n_tokens(vocab), 262144) << "Gemma 3's vocabulary";
  const std::string text = "Hello, world";
  std::vector<llama_token> tokens(32);
  const int n = llama_tokenize(vocab, text.c_str(), static_cast<int>(text.size()), tokens.data(),
                               static_cast<int>(tokens.size()), false, false);
  ASSERT_GT(n, 0);
  EXPECT_LE(n, 4) << "a real vocabulary holds whole words, not bytes";
  std::string back;
  for (int i = 0; i < n; ++i) back += tokenToPiece(vocab, tokens[i]);
  EXPECT_EQ(back, text);

  TranslationRunOutput first;
  ASSERT_TRUE(generateTranslation(*runtime_, runRequest(6), {}, &first));
  EXPECT_GT(first.generatedTokens, 0);
  EXPECT_LE(first.generatedTokens, 6);
  EXPECT_FALSE(first.text.empty() && first.stopReason != "eog");
  EXPECT_FALSE(first.report.chatTemplatePresent) << "a base model: no chat template, the prompt goes as it is";
  EXPECT_GT(first.report.promptTokens, 5);
  EXPECT_GT(first.report.promptTokensPerSecond, 0.0);
  TranslationRunOutput second;
  ASSERT_TRUE(generateTranslation(*runtime_, runRequest(6), {}, &second));
  EXPECT_EQ(second.text, first.text) << "greedy decoding repeats";
}

TEST_F(RealWeightsTest, ACancelPartWayKeepsTheTokensSoFar) {
  ASSERT_NE(runtime_, nullptr);
  // Polled before each token and inside every decode: count the polls of one token's run first.
  std::atomic<int> polls{0};
  TranslationRunOutput probe;
  ASSERT_TRUE(generateTranslation(*runtime_, runRequest(1), [&] { ++polls; return false; }, &probe));
  const int oneToken = polls.exchange(0);
  ASSERT_TRUE(generateTranslation(*runtime_, runRequest(3), [&] { ++polls; return false; }, &probe));
  const int perToken = std::max(1, (polls.exchange(0) - oneToken) / 2);

  TranslationRunOutput output;
  const common::Expected<void> run =
      generateTranslation(*runtime_, runRequest(400), [&] { return ++polls > oneToken + 3 * perToken; }, &output);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().code.toStdString(), "translationCancelled");
  EXPECT_EQ(output.stopReason, "cancelled");
  EXPECT_GT(output.generatedTokens, 0);
  EXPECT_LT(output.generatedTokens, 400);
  EXPECT_EQ(output.report.outputBytes, static_cast<std::int64_t>(output.text.size()));
}

TEST_F(RealWeightsTest, StreamsEachTokenWhileItRunsAndACancelMidStreamStopsIt) {
  ASSERT_NE(runtime_, nullptr);
  std::vector<std::string> pieces;
  TranslationRunOutput whole;
  ASSERT_TRUE(generateTranslation(*runtime_, runRequest(8), {}, &whole,
                                  [&](std::string_view piece) { pieces.emplace_back(piece); }));
  EXPECT_EQ(static_cast<std::int64_t>(pieces.size()), whole.generatedTokens) << "one piece per token";
  std::string joined;
  for (const std::string& piece : pieces) joined += piece;
  EXPECT_EQ(joined, whole.text);

  // The stream itself cancels after its third token: the run stops there, so the pieces came
  // before its end, and its text is what was streamed.
  std::atomic<bool> cancelled{false};
  std::string streamed;
  int count = 0;
  TranslationRunOutput stopped;
  const common::Expected<void> run = generateTranslation(
      *runtime_, runRequest(400), [&] { return cancelled.load(); }, &stopped, [&](std::string_view piece) {
        streamed += piece;
        if (++count == 3) cancelled = true;
      });
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().code.toStdString(), "translationCancelled");
  EXPECT_EQ(stopped.stopReason, "cancelled");
  EXPECT_EQ(stopped.generatedTokens, 3);
  EXPECT_EQ(count, 3) << "nothing streams after the cancel";
  EXPECT_EQ(stopped.text, streamed);
}

}  // namespace
}  // namespace host

// The Marian pipeline on the real worker with a copy-model package (6 layers, 8 heads): each step's
// greedy token is the next source id, read back from the encoder cache.
#include "app/core/translation/pipelines/marian_pipeline.h"

#include "app/core/translation/text/translation_failure.h"
#include "app/core/translation/pipelines/real_worker_test_support.h"

namespace app {
namespace {

using common::waitForTask;
using testing::failureOf;

TranslationGenerationRequest marianRequest(const QString& id, const QString& text) {
  TranslationGenerationRequest r;
  r.requestId = id;
  r.text = text;
  r.sourceLanguage = QStringLiteral("en");
  r.targetLanguage = QStringLiteral("zh-Hans");
  r.maxNewTokens = 8;  // takes no part: the step limit is fixed
  return r;
}

QString marianCodeOf(QCoro::Task<std::shared_ptr<MarianPipeline>> task) {
  try {
    waitForTask(std::move(task));
  } catch (const TranslationFailure& failure) {
    return failure.code();
  }
  return QStringLiteral("(no failure)");
}

class MarianPipelineTest : public testing::RealWorkerTest {
 protected:
  QCoro::Task<std::shared_ptr<MarianPipeline>> loading(const QString& folder) {
    return MarianPipeline::load(folder, InferencePriority::interactive, {loader()});
  }
};

TEST_F(MarianPipelineTest, TranslatesThroughTheCachedDecoder) {
  const auto pipeline = waitForTask(loading(fixture("marian")));
  const auto result = waitForTask(pipeline->translate(marianRequest("m-1", QStringLiteral("hello world 你好"))));
  EXPECT_EQ(result.text, QStringLiteral("hello world 你好"));
  EXPECT_EQ(result.generatedTokens, 3);
  EXPECT_FALSE(result.reachedTokenLimit);
  ASSERT_TRUE(result.executionReport);
  EXPECT_EQ((*result.executionReport)["model_id"], "marian/decoder_with_past_model_int8.onnx");


  // Empty text: the template's end id alone, and the first token ends the output.
  const auto empty = waitForTask(pipeline->translate(marianRequest("m-3", "")));
  EXPECT_EQ(empty.text, "");
  EXPECT_FALSE(empty.reachedTokenLimit);

  // A 1 MB text is cut to 512 source ids; the copy never ends, so the first token and 256 steps
  // run, then the limit.
  QString huge;
  while (huge.size() < (1 << 20)) huge += QStringLiteral("world ");
  const auto limited = waitForTask(pipeline->translate(marianRequest("m-4", huge)));
  EXPECT_EQ(limited.generatedTokens, 257);
  EXPECT_TRUE(limited.reachedTokenLimit);

  // A cancel during the encoder run ends the translation before the decoder runs.
  auto running = pipeline->translate(marianRequest("m-5", QStringLiteral("hello")));
  waitForTask(pipeline->cancel(QStringLiteral("m-5")));
  EXPECT_EQ((failureOf<TranslationGenerationResult, MarianCancelledException>(std::move(running))), "翻译已取消");
  ASSERT_EQ(loaded.size(), 3u);
  for (const auto& decoder : {loaded[1], loaded[2]})
    EXPECT_NE(decoder->lastExecutionReport()->fields["request_id"], "m-5") << "no decoder ran for the cancelled request";
  EXPECT_EQ(waitForTask(pipeline->translate(marianRequest("m-5", QStringLiteral("hello")))).text, "hello")
      << "the mark ended with its translation";

  waitForTask(pipeline->dispose());
  for (const auto& session : loaded) EXPECT_EQ(session->sessionId(), 0);
}

TEST_F(MarianPipelineTest, ConfigDefaultsAndBadConfigs) {
  const QString bare = dir.filePath("bare");
  QDir().mkpath(bare);
  const auto defaults = MarianPipeline::readConfig(bare);
  EXPECT_EQ(defaults.vocabSize, 65001);
  EXPECT_EQ(defaults.decoderStartId, 65000);
  EXPECT_EQ(defaults.endId, 0);
  EXPECT_EQ(defaults.padId, 65000);
  write(bare + "/config.json", R"({"pad_token_id": 7.9})");
  EXPECT_EQ(MarianPipeline::readConfig(bare).decoderStartId, 7) << "the start id falls back to the pad id";

  for (const QByteArray& bad : {QByteArray("[1]"), QByteArray("{"), QByteArray(R"({"vocab_size": "64"})")}) {
    const QString folder = copyPackage("marian", dir.filePath("bad-" + QString::number(qHash(bad))));
    write(folder + "/config.json", bad);
    EXPECT_EQ(marianCodeOf(loading(folder)), "modelContractMismatch") << bad.toStdString();
  }
  const QString noTokenizer = copyPackage("marian", dir.filePath("no-tokenizer"));
  QFile::remove(noTokenizer + "/tokenizer.json");
  EXPECT_EQ(marianCodeOf(loading(noTokenizer)), "modelContractMismatch");
  EXPECT_TRUE(loaded.empty()) << "no session was loaded for a bad package";

  // A vocabulary larger than the logits fails the run, not the process.
  const QString wide = copyPackage("marian", dir.filePath("wide"));
  write(wide + "/config.json", R"({"vocab_size": 1000, "pad_token_id": 63})");
  const auto pipeline = waitForTask(loading(wide));
  try {
    waitForTask(pipeline->translate(marianRequest("m-1", "hello")));
    FAIL() << "short logits passed";
  } catch (const TranslationFailure& failure) {
    EXPECT_EQ(failure.code(), "modelContractMismatch");
  }
  waitForTask(pipeline->dispose());
}

TEST_F(MarianPipelineTest, ATargetTokenizerOfItsOwnWritesTheOutput) {
  const QString folder = copyPackage("marian", dir.filePath("own-target"));
  QFile source(folder + "/tokenizer.json");
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QByteArray target = source.readAll();
  target.replace("\xE2\x96\x81world", "\xE2\x96\x81monde");  // same id, other piece
  write(folder + "/target_tokenizer.json", target);
  const auto pipeline = waitForTask(loading(folder));
  EXPECT_EQ(waitForTask(pipeline->translate(marianRequest("m-1", QStringLiteral("hello world")))).text, "hello monde");
  waitForTask(pipeline->dispose());
}

}  // namespace
}  // namespace app

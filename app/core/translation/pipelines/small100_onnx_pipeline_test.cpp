// The SMaLL-100 pipeline on the real worker with copy-model packages (the decoder's greedy token is
// the next source id), so every decode path must give the source text back.
#include "app/core/translation/pipelines/small100_onnx_pipeline.h"

#include "app/core/translation/text/translation_failure.h"
#include "app/core/translation/pipelines/real_worker_test_support.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using common::waitForTask;
using testing::failureOf;

TranslationGenerationRequest request(const QString& id, const QString& text, const QString& target = "en",
                                     int maxNewTokens = 64) {
  TranslationGenerationRequest r;
  r.requestId = id;
  r.text = text;
  r.sourceLanguage = QStringLiteral("zh-Hans");
  r.targetLanguage = target;
  r.maxNewTokens = maxNewTokens;
  return r;
}

// The failure code of a translation or load that must fail.
template <class T>
QString codeOf(QCoro::Task<T> task) {
  try {
    waitForTask(std::move(task));
  } catch (const TranslationFailure& failure) {
    return failure.code();
  }
  return QStringLiteral("(no failure)");
}

class Small100PipelineTest : public testing::RealWorkerTest {
 protected:
  std::shared_ptr<Small100OnnxPipeline> load(const QString& folder, bool useWorkerDecodeState = true) {
    return waitForTask(Small100OnnxPipeline::load(folder, InferencePriority::interactive,
                                                  {loader(), &common::systemClock(), useWorkerDecodeState}));
  }
  QCoro::Task<std::shared_ptr<Small100OnnxPipeline>> loading(const QString& folder) {
    return Small100OnnxPipeline::load(folder, InferencePriority::interactive, {loader()});
  }
};

TEST_F(Small100PipelineTest, EveryDecodePathGivesTheSameTranslation) {
  const struct {
    const char* package;
    bool useWorkerDecodeState;
    Small100OnnxPipeline::DecodePath path;
  } paths[] = {{"small100/split", true, Small100OnnxPipeline::DecodePath::workerResident},
               {"small100/split", false, Small100OnnxPipeline::DecodePath::application},
               {"small100/monolithic", true, Small100OnnxPipeline::DecodePath::monolithic}};
  for (const auto& p : paths) {
    SCOPED_TRACE(p.package);
    const auto pipeline = load(fixture(p.package), p.useWorkerDecodeState);
    EXPECT_EQ(pipeline->decodePath(), p.path);
    const auto result = waitForTask(pipeline->translate(request("t-1", QStringLiteral("hello world 你好"))));
    EXPECT_EQ(result.text, QStringLiteral("hello world 你好"));
    EXPECT_EQ(result.generatedTokens, 3);
    EXPECT_FALSE(result.reachedTokenLimit);
    EXPECT_FALSE(result.repetitionDetected);
    EXPECT_FALSE(result.stopReason);
    ASSERT_TRUE(result.executionReport);
    EXPECT_EQ((*result.executionReport)["task_kind"], "translation");

    // The budget: 0 still allows one step, and the step that appends the last allowed id marks the limit.
    const auto one = waitForTask(pipeline->translate(request("t-2", QStringLiteral("hello world"), "zh-Hant", 0)));
    EXPECT_EQ(one.text, "hello");
    EXPECT_TRUE(one.reachedTokenLimit);
    const auto exact = waitForTask(pipeline->translate(request("t-3", QStringLiteral("hello world"), "fr", 2)));
    EXPECT_EQ(exact.text, "hello world");
    EXPECT_TRUE(exact.reachedTokenLimit);
    const auto ended = waitForTask(pipeline->translate(request("t-4", QStringLiteral("hello world"), "fr", 3)));
    EXPECT_FALSE(ended.reachedTokenLimit) << "the model answered the end id at the third step";
    waitForTask(pipeline->dispose());
  }
}

TEST_F(Small100PipelineTest, RepetitionStopsTheLoop) {
  const auto pipeline = load(fixture("small100/split"), false);
  const auto same = waitForTask(pipeline->translate(request("t-1", QStringLiteral("7 7 7 7 7 7 7 7 7"))));
  EXPECT_EQ(same.text, "7 7 7 7 7 7");
  EXPECT_EQ(same.generatedTokens, 6);
  const auto pattern = waitForTask(pipeline->translate(request("t-2", QStringLiteral("a b a b a b a b a b"))));
  EXPECT_EQ(pattern.text, "a b a b a b");
  waitForTask(pipeline->dispose());
}

TEST_F(Small100PipelineTest, BadRequestsFailWithTheirCodesBeforeAnyModelRun) {
  const auto pipeline = load(fixture("small100/split"));
  EXPECT_EQ(codeOf(pipeline->translate(request("t-1", "hello", "xx"))), "modelContractMismatch");
  QString huge;
  huge.reserve(1 << 20);
  while (huge.size() < (1 << 20)) huge += QStringLiteral("hello ");
  try {
    waitForTask(pipeline->translate(request("t-2", huge)));
    FAIL() << "a 1 MB text passed";
  } catch (const TranslationFailure& failure) {
    EXPECT_EQ(failure.code(), "sourceTokenLimitExceeded");
    EXPECT_EQ(failure.detail(), QStringLiteral("174763/1022"));
  }
  EXPECT_EQ(codeOf(pipeline->translate(request("t-3", QStringLiteral("你好")))), "(no failure)")
      << "the pipeline still works";
  waitForTask(pipeline->dispose());
  EXPECT_EQ(codeOf(pipeline->translate(request("t-4", "hello"))), "inferenceUnavailable");
}

TEST_F(Small100PipelineTest, BadLogitsAreClearFailures) {
  const auto shortApp = load(fixture("small100/short_logits"), false);
  EXPECT_EQ(codeOf(shortApp->translate(request("t-1", "hello"))), "modelContractMismatch");
  const auto nanApp = load(fixture("small100/nan_logits"), false);
  EXPECT_EQ(codeOf(nanApp->translate(request("t-2", "hello"))), "generationFailed");
  // The worker checks the logits itself and its failure passes through unchanged.
  const auto shortWorker = load(fixture("small100/short_logits"));
  ASSERT_EQ(shortWorker->decodePath(), Small100OnnxPipeline::DecodePath::workerResident);
  EXPECT_EQ(failureOf(shortWorker->translate(request("t-3", "hello"))),
            "Inference worker small100_decode_step_failed: small100 logits contract is invalid.");
}

TEST_F(Small100PipelineTest, PackageLayoutsAndBadPackageFiles) {
  // Both layouts in one folder: monolithic. One level down: found. Two levels down: not.
  const QString both = copyPackage("small100/split", dir.filePath("both"));
  copyPackage("small100/monolithic", both);
  EXPECT_EQ(load(both)->decodePath(), Small100OnnxPipeline::DecodePath::monolithic);
  copyPackage("small100/split", dir.filePath("nested/v1"));
  EXPECT_EQ(load(dir.filePath("nested"))->decodePath(), Small100OnnxPipeline::DecodePath::workerResident);
  copyPackage("small100/split", dir.filePath("deep/a/b"));
  EXPECT_EQ(codeOf(loading(dir.filePath("deep"))), "modelContractMismatch");

  const struct {
    const char* label;
    QByteArray languages;
  } cases[] = {{"a list", "[1, 2]"},
               {"not JSON", "{"},
               {"no lang_to_id", R"({"other": {}})"},
               {"lang_to_id a list", R"({"lang_to_id": []})"},
               {"an id as text", R"({"lang_to_id": {"en": "128022"}})"}};
  for (const auto& c : cases) {
    const QString folder = copyPackage("small100/split", dir.filePath(QString("bad-") + c.label));
    write(folder + "/lang_tokens.json", c.languages);
    EXPECT_EQ(codeOf(loading(folder)), "modelContractMismatch") << c.label;
  }
  const QString badTokenizer = copyPackage("small100/split", dir.filePath("bad-tokenizer"));
  write(badTokenizer + "/tokenizer.json", "[]");
  EXPECT_EQ((failureOf<std::shared_ptr<Small100OnnxPipeline>, Small100TokenizerFormatError>(loading(badTokenizer))),
            "tokenizer model is missing");
}

TEST_F(Small100PipelineTest, AFailedDecoderLoadUnloadsTheEncoder) {
  const QString folder = copyPackage("small100/split", dir.filePath("broken"));
  write(folder + "/decoder_model_merged.onnx", "not a model");
  const QString failure = failureOf(loading(folder));
  EXPECT_TRUE(failure.startsWith("Inference worker")) << failure.toStdString();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->modelLabel(), "small100/encoder_model.onnx");
  EXPECT_EQ(loaded[0]->sessionId(), 0) << "the encoder was unloaded";
}

TEST_F(Small100PipelineTest, CancelAndDisposeRespectTheQueue) {
  const auto pipeline = load(fixture("small100/split"));
  auto first = pipeline->translate(request("t-1", QStringLiteral("hello world")));
  auto second = pipeline->translate(request("t-2", QStringLiteral("hello world")));
  waitForTask(pipeline->cancel(QStringLiteral("unknown")));
  waitForTask(pipeline->cancel(QStringLiteral("t-2")));
  auto disposal = pipeline->dispose();
  EXPECT_EQ(codeOf(pipeline->translate(request("t-3", "hello"))), "inferenceUnavailable") << "refused while disposing";
  EXPECT_EQ(waitForTask(std::move(first)).text, "hello world") << "dispose waits for the running translation";
  EXPECT_EQ((failureOf<TranslationGenerationResult, Small100TranslationCancelled>(std::move(second))), "cancelled");
  waitForTask(std::move(disposal));
  for (const auto& session : loaded) EXPECT_EQ(session->sessionId(), 0) << session->modelLabel().toStdString();
  waitForTask(pipeline->dispose());
}

}  // namespace
}  // namespace app

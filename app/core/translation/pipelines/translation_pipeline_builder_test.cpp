// The engine that the cache builds for each backend, on the real worker.
#include "app/core/translation/pipelines/translation_pipeline_builder.h"

#include "app/core/translation/pipelines/real_worker_test_support.h"

namespace app {
namespace {

class PipelineBuilderTest : public testing::RealWorkerTest {};

TEST_F(PipelineBuilderTest, EachBackendGetsItsEngine) {
  int hostBuilds = 0;
  const auto build = defaultTranslationPipelineBuilder(loader(), [&](QString, TranslationModelSpec spec, InferencePriority) {
    ++hostBuilds;
    EXPECT_EQ(spec.modelId(), "translation/hy-mt2-1.8b-q4");
    return []() -> QCoro::Task<std::shared_ptr<TranslationPipeline>> { co_return std::shared_ptr<TranslationPipeline>(); }();
  });
  const auto small100 = common::waitForTask(
      build(QStringLiteral("translation/core/small100-int8"), fixture("small100/split"), InferencePriority::background));
  ASSERT_TRUE(small100);
  EXPECT_EQ(small100->kind(), TranslationPipelineKind::small100Onnx);
  const auto marian = common::waitForTask(
      build(QStringLiteral("translation/opus-mt-zh-en"), fixture("marian"), InferencePriority::background));
  ASSERT_TRUE(marian);
  EXPECT_EQ(marian->kind(), TranslationPipelineKind::marian);
  EXPECT_FALSE(common::waitForTask(
      build(QStringLiteral("translation/hy-mt2-1.8b-q4"), fixture("marian"), InferencePriority::background)));
  EXPECT_EQ(hostBuilds, 1);
  EXPECT_FALSE(
      common::waitForTask(build(QStringLiteral("translation/unknown"), fixture("marian"), InferencePriority::background)));
  for (const auto& session : loaded) EXPECT_EQ(session->priority(), InferencePriority::background);
  common::waitForTask(small100->dispose());
  common::waitForTask(marian->dispose());
}

}  // namespace
}  // namespace app

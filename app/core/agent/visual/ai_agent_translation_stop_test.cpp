// The agent's stop, through the main window's cancel message, ends a local translation running on
// the real translation pipeline: the host's llama.cpp runtime on a random-weight GGUF model, which
// never ends by itself before its token limit.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "app/core/agent/agent_message_names.h"
#include "app/core/agent/visual/ai_agent_cancel_message.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/service/host_runtime_pipeline_builder.h"
#include "app/core/translation/service/native_translation_wire.h"
#include "common/wait_for_task.h"
#include "host/inference/inference_host.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/method_channel.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

TEST(AgentStopTest, TheStopEndsALocalTranslationRunningOnTheHostsRuntime) {
  platform::BinaryMessenger platformSide;
  platform::BinaryMessenger appSide;
  platform::BinaryMessenger::link(platformSide, appSide);
  host::InferenceHost host([] { return true; }, 8);
  host.setUp(platformSide, nullptr);
  const auto channel = std::make_shared<platform::MethodChannel>(appSide, QStringLiteral("app.inference"));
  InferenceResourceCoordinator coordinator;
  const std::optional<TranslationModelSpec> spec =
      TranslationModelCatalog::specForModelId(QStringLiteral("translation/hy-mt2-1.8b-q4"));
  ASSERT_TRUE(spec);
  const std::shared_ptr<TranslationPipeline> pipeline = waitForTask(hostRuntimePipelineBuilder(
      hostTranslationCall(channel), coordinator)(qEnvironmentVariable("GGUF_FIXTURES_DIR") + "/tiny_translator.gguf",
                                                 *spec, InferencePriority::interactive));

  MessageRegistry mainWindow(MessageRegistry::failWith("UNKNOWN"));
  AgentCancelTargets targets;
  targets.cancelTranslation = [pipeline](QString id) { return pipeline->cancel(std::move(id)); };
  registerAgentCancelMessage(mainWindow, std::move(targets));

  constexpr int kLimit = 8192;  // the host's largest
  const TranslationGenerationRequest request{.requestId = QStringLiteral("agent-7"),
                                             .text = QStringLiteral("你好，世界"),
                                             .sourceLanguage = QStringLiteral("zh"),
                                             .targetLanguage = QStringLiteral("en"),
                                             .maxNewTokens = kLimit};
  std::optional<std::string> ended;
  auto running = [](std::shared_ptr<TranslationPipeline> pipeline, TranslationGenerationRequest request,
                    std::optional<std::string>& ended) -> QCoro::Task<void> {
    try {
      const TranslationGenerationResult result = co_await pipeline->translate(std::move(request));
      ended = "completed after " + std::to_string(result.generatedTokens) + " tokens";
    } catch (const std::exception& e) {
      ended = e.what();
    }
  }(pipeline, request, ended);
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.jobsUnderWay() > 0 || ended; }, 20'000));
  ASSERT_FALSE(ended) << *ended;

  QElapsedTimer sinceStop;
  sinceStop.start();
  MessageContext stop;
  stop.method = kAgentTaskCancelRequested.toQString();
  stop.payload = Json{{"reason", "user"}, {"translationRequestId", "agent-7"}};
  EXPECT_EQ(waitForTask(mainWindow.dispatch(std::move(stop))), (Json{{"cancelled", true}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 60'000));
  // Stopped by the host, or by the pipeline when the host's run had just ended: either way no result.
  EXPECT_TRUE(ended->starts_with("TRANSLATION_CANCELLED") || *ended == "translationCancelled") << *ended;
  RecordProperty("stopToEndMs", static_cast<int>(sinceStop.elapsed()));

  waitForTask(pipeline->dispose());
  host.tearDown();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.jobsUnderWay() == 0; }, 60'000));
}

}  // namespace
}  // namespace app

// The model list and model actions of the main window's translation messages, over recorded actions
// (the model rows behind them are the OCR window's, tested there).
#include <gtest/gtest.h>

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/text/translation_messages.h"
#include "app/core/translation/service/translation_messages.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/log_capture.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

Json send(MessageRegistry& registry, const char* method, Json payload) {
  MessageContext call;
  call.method = QString::fromLatin1(method);
  call.payload = std::move(payload);
  return waitForTask(registry.dispatch(std::move(call)));
}

QString errorOf(MessageRegistry& registry, const char* method, Json payload) {
  try {
    send(registry, method, std::move(payload));
  } catch (const ChannelError& error) {
    return error.code();
  }
  return QStringLiteral("no error");
}

TEST(TranslationModelMessagesTest, ActionsStartInTheBackgroundAndTheListFollowsTheCatalog) {
  MessageRegistry registry(MessageRegistry::failWith("UNKNOWN"));
  reserveTranslationMessages(registry);
  EXPECT_EQ(errorOf(registry, "translation.modelsRequested", {}), "TRANSLATION_SERVICE_UNAVAILABLE");
  EXPECT_EQ(errorOf(registry, "translation.modelDownloadRequested", {{"modelId", "x"}}), "TRANSLATION_MODEL_SERVICE_UNAVAILABLE");

  std::vector<QString> log;
  TranslationModelActions actions;
  // A named value: this compiler mishandles braced maps inside coroutines.
  const Json rows = Json::array({Json{{"id", "translation/hy-mt2-1.8b-q4"}, {"status", "installed"}, {"installed", true}}});
  actions.rows = [rows]() -> QCoro::Task<Json> { co_return rows; };
  actions.install = [&log](QString id) -> QCoro::Task<void> {
    log.push_back("install " + id);
    throw std::runtime_error("digestUnknown");
    co_return;
  };
  actions.uninstall = [&log](QString id) -> QCoro::Task<void> {
    log.push_back("uninstall " + id);
    co_return;
  };
  registerTranslationModelMessages(registry, actions);

  common::LogCapture logged;
  EXPECT_EQ(send(registry, "translation.modelDownloadRequested", {{"modelId", "m"}}), (Json{{"accepted", true}}));
  EXPECT_EQ(send(registry, "translation.modelRetryRequested", {{"modelId", "m"}}), (Json{{"accepted", true}}));
  // A background action's failure reaches only the log, under the action's name.
  EXPECT_TRUE(logged.lines.contains("[translation-model-download] failed: digestUnknown")) << logged.lines.join('|').toStdString();
  EXPECT_TRUE(logged.lines.contains("[translation-model-retry] failed: digestUnknown")) << logged.lines.join('|').toStdString();
  EXPECT_EQ(send(registry, "translation.modelUninstallRequested", {{"modelId", "m"}}), (Json{{"accepted", true}}));
  EXPECT_EQ(log, (std::vector<QString>{"install m", "install m", "uninstall m"}));
  for (const Json& bad : {Json{{"modelId", "  "}}, Json{{"modelId", 3}}, Json::object()})
    EXPECT_EQ(errorOf(registry, "translation.modelCancelRequested", bad), "TRANSLATION_BAD_MODEL_ID") << bad.dump();
  EXPECT_EQ(errorOf(registry, "translation.modelCancelRequested", {{"modelId", "m"}}), "TRANSLATION_MODEL_SERVICE_UNAVAILABLE");

  const Json models = send(registry, "translation.modelsRequested", {})["models"];
  ASSERT_EQ(models.size(), TranslationModelCatalog::candidates().size()) << "the catalog, extra models included";
  int withRow = 0;
  for (const Json& model : models) {
    EXPECT_TRUE(model["displayName"].is_string()) << model.dump();
    EXPECT_TRUE(model["capabilities"].is_object()) << model.dump();
    if (model["modelId"] != "translation/hy-mt2-1.8b-q4") {
      EXPECT_FALSE(model.contains("status")) << model.dump();
      continue;
    }
    ++withRow;
    EXPECT_EQ(model["id"], "translation/hy-mt2-1.8b-q4");
    EXPECT_EQ(model["status"], "installed");
    EXPECT_EQ(model["profile"], "regular");
  }
  EXPECT_EQ(withRow, 1);
}

}  // namespace
}  // namespace app

// A model action started in the background: it answers at once, and its failures reach only the log.
#include "app/core/foundation/messaging/model_action_messages.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/foundation/channel/channel_error.h"
#include "common/log_capture.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;

Json call(const MessageRegistry::Handler& handler, Json payload) {
  MessageContext context;
  context.method = QStringLiteral("x.modelDownloadRequested");
  context.payload = std::move(payload);
  return common::waitForTask(handler(std::move(context)));
}

QCoro::Task<void> failLater(QString) {
  throw std::runtime_error("disk full");
  co_return;
}

ModelActionMessage message(ModelActionMessage::Action action, bool awaitCompletion = false) {
  return {.action = std::move(action),
          .idKey = "modelId",
          .badIdCode = "X_BAD_MODEL_ID",
          .unavailableCode = "X_UNAVAILABLE",
          .logTag = "translation-model-action",
          .awaitCompletion = awaitCompletion};
}

TEST(ModelActionMessagesTest, ABackgroundActionAnswersAtOnceAndLogsItsFailureAsTheLinesSay) {
  struct Case {
    const char* name;
    ModelActionMessage::Action action;
    QString line;
  };
  const std::vector<Case> cases{
      {"fails to start", [](QString) -> QCoro::Task<void> { throw std::runtime_error("no rows"); },
       QStringLiteral("[translation-model-action] could not start m: no rows")},
      {"fails later", failLater, QStringLiteral("[translation-model-action] failed for m: disk full")},
      {"background runner", backgroundModelAction("translation-model-download", failLater),
       QStringLiteral("[translation-model-download] failed: disk full")},
  };
  for (const Case& c : cases) {
    common::LogCapture log;
    EXPECT_EQ(call(modelActionHandler(message(c.action)), {{"modelId", "m"}}), (Json{{"accepted", true}})) << c.name;
    EXPECT_EQ(log.lines, QStringList{c.line}) << c.name;
  }
}

TEST(ModelActionMessagesTest, AnAwaitedActionPassesItsFailureOnAndAMissingOneIsUnavailable) {
  EXPECT_THROW(call(modelActionHandler(message(failLater, true)), {{"modelId", "m"}}), std::runtime_error);
  EXPECT_FALSE(backgroundModelAction("translation-model-cancel", {}));
  try {
    call(modelActionHandler(message({})), {{"modelId", "m"}});
    ADD_FAILURE() << "no action answered";
  } catch (const ChannelError& e) {
    EXPECT_EQ(e.code(), "X_UNAVAILABLE");
  }
}

}  // namespace
}  // namespace app

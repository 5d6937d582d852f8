#include "app/core/foundation/messaging/model_action_messages.h"

#include <optional>
#include <utility>

#include "app/core/foundation/channel/channel_error.h"
#include "common/detached_task.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

QString modelIdOf(const Json& payload, const ModelActionMessage& message) {
  const auto it = payload.is_object() ? payload.find(message.idKey) : payload.end();
  if (!payload.is_object() || it == payload.end() || !it->is_string() ||
      QString::fromStdString(it->get<std::string>()).trimmed().isEmpty())
    throw ChannelError(QString::fromLatin1(message.badIdCode), QString());
  return QString::fromStdString(it->get<std::string>());
}

// Starts `action` without waiting for it; a failure is logged under `area` as `startFailure` or,
// once started, `laterFailure`, followed by the error.
void launch(const ModelActionMessage::Action& action, QString modelId, const char* area, const QString& startFailure,
            QString laterFailure) {
  std::optional<QCoro::Task<void>> running;
  try {
    running.emplace(action(std::move(modelId)));
  } catch (const std::exception& e) {
    common::debugLog(area, startFailure + QString::fromUtf8(e.what()));
  }
  if (running) common::runDetachedLoggingAs(std::move(*running), area, std::move(laterFailure));
}

}  // namespace

MessageRegistry::Handler modelActionHandler(ModelActionMessage message) {
  return [message = std::move(message)](MessageContext call) -> QCoro::Task<Json> {
    QString id = modelIdOf(call.payload, message);
    co_await runModelAction(message, std::move(id));
    co_return Json{{"accepted", true}};
  };
}

QCoro::Task<void> runModelAction(ModelActionMessage message, QString modelId) {
  if (!message.action) throw ChannelError(QString::fromLatin1(message.unavailableCode), QString());
  if (message.awaitCompletion) {
    co_await message.action(modelId);
  } else {
    launch(message.action, modelId, message.logTag, QStringLiteral("could not start ") + modelId + QStringLiteral(": "),
           QStringLiteral("failed for ") + modelId + QStringLiteral(": "));
  }
}

ModelActionMessage::Action backgroundModelAction(const char* label, ModelActionMessage::Action action) {
  if (!action) return {};
  return [label, action = std::move(action)](QString modelId) -> QCoro::Task<void> {
    launch(action, std::move(modelId), label, QStringLiteral("failed: "), QStringLiteral("failed: "));
    co_return;
  };
}

}  // namespace app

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

}  // namespace

MessageRegistry::Handler modelActionHandler(ModelActionMessage message) {
  return [message = std::move(message)](MessageContext call) -> QCoro::Task<Json> {
    const QString id = modelIdOf(call.payload, message);
    if (!message.action) throw ChannelError(QString::fromLatin1(message.unavailableCode), QString());
    if (message.awaitCompletion) {
      co_await message.action(id);
    } else {
      std::optional<QCoro::Task<void>> running;
      try {
        running.emplace(message.action(id));
      } catch (const std::exception& e) {
        common::debugLog(message.logTag,
                         QStringLiteral("could not start ") + id + QStringLiteral(": ") + QString::fromUtf8(e.what()));
      }
      if (running) common::runDetached(std::move(*running), message.logTag, QStringLiteral("action on ") + id);
    }
    co_return Json{{"accepted", true}};
  };
}

}  // namespace app

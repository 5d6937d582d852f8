#include "app/core/inference/native_reply_wire.h"

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/inference/native_inference_error.h"
#include "platform/engine/method_channel.h"

namespace app {

std::optional<qint64> replyInteger(const common::Json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return value->is_number_float() ? static_cast<qint64>(value->get<double>()) : value->get<qint64>();
}

std::optional<std::vector<qint64>> replyIntegerList(const common::Json* value) {
  if (value == nullptr || !value->is_array()) return std::nullopt;
  std::vector<qint64> list;
  for (const auto& entry : *value) {
    const auto number = replyInteger(&entry);
    if (!number) return std::nullopt;
    list.push_back(*number);
  }
  return list;
}

std::optional<QStringList> replyTextList(const common::Json* value) {
  if (value == nullptr || !value->is_array()) return std::nullopt;
  QStringList list;
  for (const auto& entry : *value) {
    if (!entry.is_string()) return std::nullopt;
    list.append(QString::fromStdString(entry.get<std::string>()));
  }
  return list;
}

std::optional<QByteArray> replyBytes(const common::Json* value) {
  if (value == nullptr || !value->is_binary()) return std::nullopt;
  const auto& bytes = value->get_binary();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

QCoro::Task<common::Json> callHostInference(std::shared_ptr<platform::MethodChannel> channel, QString method,
                                            common::Json arguments) {
  const auto result = co_await channel->call(method, arguments);
  if (result.isNotImplemented()) throw ChannelError::missingHandler(channel->name(), method);
  if (result.isError()) throw ChannelError(result.error().code, result.error().message, result.error().details);
  if (result.value().is_null()) throw NativeInferenceError(method + QStringLiteral(" returned null"));
  co_return result.value();
}

}  // namespace app

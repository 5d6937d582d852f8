#include "app/core/tool_windows/coordinator/tool_window_message.h"

#include "app/core/foundation/channel/channel_error.h"

namespace app {
namespace {

using common::Json;

[[noreturn]] void invalid() { throw ChannelError(QStringLiteral("INVALID_TOOL_WINDOW_MESSAGE"), QString()); }

}  // namespace

Json ToolWindowMessageCodec::encode(ToolWindowMessage message) {
  Json envelope = {{"protocolVersion", message.protocolVersion},
                   {"requestId", message.requestId.toStdString()},
                   {"kind", desktopWindowKindName(message.kind).toStdString()},
                   {"method", message.method.toStdString()}};
  envelope["payload"] = message.payload.is_object() ? std::move(message.payload) : Json::object();
  return envelope;
}

ToolWindowMessage ToolWindowMessageCodec::decode(const QString& callMethod, Json arguments) {
  if (!arguments.is_object()) invalid();
  const auto version = arguments.find("protocolVersion");
  const auto requestId = arguments.find("requestId");
  const auto kind = arguments.find("kind");
  const auto method = arguments.find("method");
  if (version == arguments.end() || !version->is_number_integer()) invalid();
  if (requestId == arguments.end() || !requestId->is_string()) invalid();
  if (kind == arguments.end() || !kind->is_string()) invalid();
  const auto known = desktopWindowKindFromName(QString::fromStdString(kind->get<std::string>()));
  if (!known) invalid();
  if (method != arguments.end() && !method->is_string()) invalid();

  ToolWindowMessage message;
  message.protocolVersion = version->get<std::int64_t>();
  message.requestId = QString::fromStdString(requestId->get<std::string>());
  message.kind = *known;
  message.method = method == arguments.end() ? callMethod : QString::fromStdString(method->get<std::string>());
  const auto payload = arguments.find("payload");
  message.payload = payload != arguments.end() && payload->is_object() ? std::move(*payload) : Json::object();
  return message;
}

QString ToolWindowMessageCodec::timeId() const { return QString::number(clock_.wallMicros()); }

QString ToolWindowMessageCodec::requestId() { return timeId() + QLatin1Char('-') + QString::number(counter_++); }

ToolWindowMessage ToolWindowMessageCodec::message(DesktopWindowKind kind, MessageName method, Json payload) const {
  return {1, timeId(), kind, method.toQString(), std::move(payload)};
}

}  // namespace app

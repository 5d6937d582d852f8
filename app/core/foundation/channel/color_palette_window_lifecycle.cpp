#include "app/core/foundation/channel/color_palette_window_lifecycle.h"

#include "app/core/foundation/channel/channel_error.h"
#include "platform/engine/method_channel.h"

namespace app {

using common::Json;

ColorPaletteWindowSnapshot ColorPaletteWindowSnapshot::fromJson(const Json& value) {
  ColorPaletteWindowSnapshot snapshot;
  if (!value.is_object()) return snapshot;
  if (const auto id = value.find("hwnd"); id != value.end() && id->is_number_integer()) snapshot.windowId = id->get<std::int64_t>();
  snapshot.visible = value.value("visible", Json()).is_boolean() && value["visible"].get<bool>();
  snapshot.alwaysOnTop = value.value("alwaysOnTop", Json()).is_boolean() && value["alwaysOnTop"].get<bool>();
  return snapshot;
}

QCoro::Task<Json> ColorPaletteWindowLifecycle::call(QString method, Json arguments) {
  platform::MethodChannel channel(messenger_, channelName());
  const platform::MethodResult result = co_await channel.call(method, arguments);
  if (result.isNotImplemented()) throw ChannelError::missingHandler(channelName(), method);
  if (result.isError()) throw ChannelError(result.error().code, result.error().message, result.error().details);
  co_return result.value();
}

QCoro::Task<ColorPaletteWindowSnapshot> ColorPaletteWindowLifecycle::callForSnapshot(QString method, Json arguments) {
  const Json reply = co_await call(std::move(method), std::move(arguments));
  co_return ColorPaletteWindowSnapshot::fromJson(reply);
}

QCoro::Task<ColorPaletteWindowSnapshot> ColorPaletteWindowLifecycle::registerPalette(bool pinned) {
  return callForSnapshot(QStringLiteral("register"), pinned);
}

QCoro::Task<ColorPaletteWindowSnapshot> ColorPaletteWindowLifecycle::setPinned(bool pinned) {
  return callForSnapshot(QStringLiteral("setPinned"), pinned);
}

QCoro::Task<ColorPaletteWindowSnapshot> ColorPaletteWindowLifecycle::reveal() {
  return callForSnapshot(QStringLiteral("reveal"), nullptr);
}

QCoro::Task<void> ColorPaletteWindowLifecycle::close() {
  QString method = QStringLiteral("close");
  Json none;
  co_await call(std::move(method), std::move(none));
}

QCoro::Task<ColorPaletteWindowSnapshot> ColorPaletteWindowLifecycle::hideForCapture() {
  return callForSnapshot(QStringLiteral("hideForCapture"), nullptr);
}

QCoro::Task<ColorPaletteWindowSnapshot> ColorPaletteWindowLifecycle::snapshot() {
  return callForSnapshot(QStringLiteral("snapshot"), nullptr);
}

}  // namespace app

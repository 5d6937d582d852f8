#include "host/palette_window.h"

#include <QWidget>

#include "host/native_window_id.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_view.h"

namespace host {

PaletteWindow::PaletteWindow(platform::Engine& engine)
    : engine_(engine), channel_(engine.messenger(), QStringLiteral("app.colorPalette/window")) {
  channel_.setMethodCallHandler(
      [this](const platform::MethodCall& call, platform::MethodReply reply) { handle(call, reply); });
}

PaletteWindow::~PaletteWindow() {
  if (QWidget* w = window()) {
    w->setProperty(kVisiblePinnedPaletteProperty, QVariant());
  }
}

QWidget* PaletteWindow::window() const {
  platform::EngineView* view = engine_.view();
  return view ? view->window() : nullptr;
}

void PaletteWindow::applyPinState() {
  QWidget* w = window();
  if (w == nullptr) return;
  const bool onTop = pinned_ && visible_;
  w->setProperty(kVisiblePinnedPaletteProperty, onTop ? QVariant(1) : QVariant());
  if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  // Changing the flags re-creates the native window hidden; show it again as it was.
  const bool shown = w->isVisible();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (shown) {
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->show();
    w->setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
}

common::Json PaletteWindow::snapshot() const {
  const QWidget* w = window();
  return common::Json{{"hwnd", w ? static_cast<std::int64_t>(nativeWindowId(w)) : std::int64_t{0}},
                      {"visible", w != nullptr && w->isVisible()},
                      {"alwaysOnTop", w != nullptr && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)}};
}

void PaletteWindow::handle(const platform::MethodCall& call, const platform::MethodReply& reply) {
  const QString& m = call.method;
  if (m == QLatin1String("register") || m == QLatin1String("setPinned")) {
    if (!call.arguments.is_boolean() || (m == QLatin1String("setPinned") && !registered_)) {
      return reply.error(QStringLiteral("INVALID_PALETTE_STATE"), QStringLiteral("Register this palette first."));
    }
    registered_ = true;
    pinned_ = call.arguments.get<bool>();
    applyPinState();
    return reply.success(snapshot());
  }
  if (!registered_) {
    return reply.error(QStringLiteral("PALETTE_NOT_REGISTERED"), QStringLiteral("This engine has no palette."));
  }
  QWidget* w = window();
  if (m == QLatin1String("reveal")) {
    visible_ = true;
    applyPinState();
    if (w) {
      w->setAttribute(Qt::WA_ShowWithoutActivating, true);
      w->show();
      w->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    return reply.success(snapshot());
  }
  if (m == QLatin1String("close")) {
    visible_ = false;
    applyPinState();
    if (w) w->hide();
    return reply.success(snapshot());
  }
  if (m == QLatin1String("hideForCapture")) {
    if (!pinned_ && w) w->hide();
    return reply.success(snapshot());
  }
  if (m == QLatin1String("snapshot")) {
    return reply.success(snapshot());
  }
  reply.notImplemented();
}

}  // namespace host

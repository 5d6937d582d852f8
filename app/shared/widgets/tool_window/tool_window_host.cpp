#include "app/shared/widgets/tool_window/tool_window_host.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_call_channel.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_failure.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_message_context.h"
#include "app/core/tool_windows/groups/tool_window_descriptor.h"
#include "app/core/tool_windows/groups/tool_window_geometry.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/global_color_pick_messages.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "common/exception_text.h"
#include "common/log.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {

using common::Json;

ToolWindowHost::ToolWindowHost(ToolWindowHostDependencies dependencies, DesktopWindowLaunchArgs args,
                               ToolWindowHostCallbacks callbacks, QObject* parent)
    : QObject(parent),
      d_(std::move(dependencies)),
      args_(std::move(args)),
      callbacks_(std::move(callbacks)),
      geometryStore_(*d_.prefs) {
  persistTimer_.setSingleShot(true);
  persistTimer_.setInterval(d_.persistDelay);
  connect(&persistTimer_, &QTimer::timeout, this, [this] {
    if (initialized_) persistDetached();
  });
  auto restartPersist = [this] { persistTimer_.start(); };
  connect(d_.windowManager, &platform::WindowManager::moving, this, restartPersist);
  connect(d_.windowManager, &platform::WindowManager::resizing, this, restartPersist);
  connect(d_.windowManager, &platform::WindowManager::closeRequested, this, [this] {
    [](QCoro::Task<void> hiding) -> QCoro::Task<void> {
      try {
        co_await std::move(hiding);
      } catch (const std::exception& e) {
        common::debugLog("tool-window", QStringLiteral("hiding on close failed: ") + QString::fromUtf8(e.what()));
      }
    }(hide());
  });
  addMessages();
}

// The call handler stays with the engine's window; once the host is gone it answers with an error.
ToolWindowHost::~ToolWindowHost() = default;

QCoro::Task<void> ToolWindowHost::start() {
  QPointer<ToolWindowHost> self(this);
  std::exception_ptr failure;
  try {
    co_await runStartup();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || !failure) co_return;
  common::debugLog("tool-window", QStringLiteral("initialization failed: ") + common::exceptionText(failure));
  phase_ = ToolWindowPhase::failed;
  emit changed();
}

QCoro::Task<void> ToolWindowHost::runStartup() {
  QPointer<ToolWindowHost> self(this);
  d_.windows->setMethodHandler([self](const platform::MethodCall& call, platform::MethodReply reply) {
    if (!self) return reply.error(QStringLiteral("WINDOW_NO_REPLY"), QStringLiteral("the tool window host is gone"));
    answerCall(self->handle(call.method, call.arguments), std::move(reply));
  });
  mainWindow_ = args_.mainWindowId;

  const std::optional<ToolWindowGeometry> saved = co_await geometryStore_.restore(args_.kind);
  if (!self) co_return;
  const QList<platform::Display> displays = d_.displays ? d_.displays() : QList<platform::Display>();
  if (displays.isEmpty()) throw StateError(QStringLiteral("no display to place the window on"));
  platform::Display display = displays.front();
  for (const platform::Display& candidate : displays) {
    if (candidate.primary) display = candidate;
  }
  for (const platform::Display& candidate : displays) {
    if (saved && candidate.id == saved->displayId) display = candidate;
  }
  const bool hasWorkArea = display.workArea.isValid();
  const QPointF workOrigin = hasWorkArea ? QPointF(display.workArea.topLeft()) : QPointF(0, 0);
  const QSizeF workSize = hasWorkArea ? QSizeF(display.workArea.size()) : QSizeF(display.bounds.size());

  const ToolWindowDescriptor& descriptor = ToolWindowDescriptor::of(args_.kind);
  const QSizeF wanted = saved ? saved->size : descriptor.defaultSize;
  const QSizeF size(std::clamp(wanted.width(), kToolGroupMinimumWidth, std::max(kToolGroupMinimumWidth, descriptor.maximumSize.width())),
                    std::clamp(wanted.height(), kToolGroupMinimumHeight, std::max(kToolGroupMinimumHeight, descriptor.maximumSize.height())));
  const QPointF wantedAt = saved ? saved->position : defaultToolWindowPosition(size, workOrigin, workSize);
  const QPointF position = clampToolWindowPosition(wantedAt, size, workOrigin, workSize);
  displayId_ = display.id;
  pinned_ = saved ? saved->pinned : true;

  platform::WindowOptions options;
  options.size = size.toSize();
  options.minimumSize = QSize(int(kToolGroupMinimumWidth), int(kToolGroupMinimumHeight));
  options.maximumSize = descriptor.maximumSize.toSize();
  options.alwaysOnTop = pinned_;
  options.transparentBackground = true;
  options.skipTaskbar = true;
  options.titleBarHidden = true;
  co_await d_.windowManager->waitUntilReadyToShow(options);
  if (!self) co_return;
  d_.windowManager->setBounds(QRect(position.toPoint(), size.toSize()));
  d_.windowManager->setAlwaysOnTop(pinned_);
  d_.windowManager->setPreventClose(true);

  initialized_ = true;
  phase_ = ToolWindowPhase::idle;
  emit changed();
  QCoro::Task<NoReply> telling = mainLine().send(kToolWindowReadyMessage, ToolWindowReadyReport{pinned_}, codec_.requestId());
  co_await std::move(telling);
}

QCoro::Task<Json> ToolWindowHost::handle(QString method, Json arguments) {
  const ToolWindowMessage message = ToolWindowMessageCodec::decode(method, std::move(arguments));
  MessageContext call = messageContextOf(message);
  if (themeMessages_.answers(call)) co_return co_await themeMessages_.dispatch(std::move(call));
  if (callbacks_.onMessage) callbacks_.onMessage(message);
  if (message.protocolVersion != 1) throw ChannelError(QStringLiteral("UNSUPPORTED_TOOL_WINDOW_PROTOCOL"), QString());
  co_return co_await messages_.dispatch(std::move(call));
}

void ToolWindowHost::addMessages() {
  themeMessages_.add(kToolWindowThemeChangedMessage, [this](ToolWindowThemeChange change) -> QCoro::Task<void> {
    if (d_.applyTheme) d_.applyTheme(change.theme);
    co_return;
  });
  messages_.add(kToolWindowTransferMessage, [this](ToolWindowTransferDelivery delivery) -> QCoro::Task<void> {
    if (delivery.transfer && callbacks_.onTransfer) callbacks_.onTransfer(std::move(*delivery.transfer));
    co_return;
  });
  messages_.add(kColorPickerGlobalSamplePickedMessage, [this](GlobalColorSamplePicked picked) -> QCoro::Task<void> {
    if (picked.sampleMap.is_object() && callbacks_.onGlobalColorSample) callbacks_.onGlobalColorSample(picked.sampleMap);
    co_return;
  });
  messages_.add(kToolWindowAppearanceChangedMessage, [this](ToolWindowAppearanceChange change) -> QCoro::Task<void> {
    if (d_.appearance) d_.appearance->apply(change.appearance);
    co_return;
  });
  messages_.add(kToolWindowGroupVisibilityRequestedMessage, [this]() -> QCoro::Task<ToolWindowVisibility> {
    platform::WindowManager& wm = *d_.windowManager;
    co_return ToolWindowVisibility{wm.isVisible() && !wm.isMinimized(), wm.isAlwaysOnTop()};
  });
}

QCoro::Task<Json> ToolWindowHost::sendToMain(ToolWindowMessage message) {
  const QString window = *mainWindow_;
  const QString method = message.method;
  Json arguments = ToolWindowMessageCodec::encode(std::move(message));
  platform::MethodResult result = co_await d_.windows->call(window, method, std::move(arguments));
  co_return replyValue(std::move(result), window, method);
}

MessageLine ToolWindowHost::mainLine() {
  return MessageLine([this](MessageName method, QString requestId, Json payload) {
    return sendToMain(ToolWindowMessage{1, std::move(requestId), args_.kind, method.toQString(), std::move(payload)});
  });
}

// The save holds nothing of the host: it may finish after the host is gone.
void ToolWindowHost::persistDetached() {
  const QRect bounds = d_.windowManager->bounds();
  const ToolWindowGeometry geometry{QPointF(bounds.topLeft()), QSizeF(bounds.size()), displayId_, pinned_};
  [](ToolWindowGeometryStore store, DesktopWindowKind kind, ToolWindowGeometry frame) -> QCoro::Task<void> {
    try {
      co_await store.save(kind, frame);
    } catch (const std::exception& e) {
      common::debugLog("tool-window", QStringLiteral("saving the window frame failed: ") + QString::fromUtf8(e.what()));
    }
  }(geometryStore_, args_.kind, geometry);
}

QCoro::Task<void> ToolWindowHost::openTransfer(ToolTransfer transfer) {
  if (!mainWindow_) co_return;
  QCoro::Task<ToolWindowOpenTargetReply> opening =
      mainLine().send(kToolWindowOpenTargetMessage, ToolWindowOpenTargetRequest{std::move(transfer)}, codec_.timeId());
  co_await std::move(opening);
}

QCoro::Task<void> ToolWindowHost::capture() {
  if (!mainWindow_) throw ToolWindowCaptureRejected(QStringLiteral("tool_window_not_ready"));
  QCoro::Task<ToolWindowCaptureReply> asking =
      mainLine().send(kToolWindowRequestCaptureMessage, ToolWindowCaptureRequest{}, codec_.timeId());
  const ToolWindowCaptureReply reply = co_await std::move(asking);
  try {
    throwIfToolWindowCaptureRejected(reply);
  } catch (const ToolWindowCaptureRejected& rejected) {
    common::debugLog("capture-request", QStringLiteral("rejected: ") + rejected.reason());
    throw;
  }
}

QCoro::Task<void> ToolWindowHost::hide() {
  persistTimer_.stop();
  persistDetached();
  d_.windowManager->hide();
  if (!mainWindow_) co_return;
  QCoro::Task<NoReply> telling = mainLine().send(kToolWindowHiddenMessage, ToolWindowHiddenReport{}, codec_.timeId());
  co_await std::move(telling);
}

QCoro::Task<void> ToolWindowHost::togglePin() {
  pinned_ = !pinned_;
  d_.windowManager->setAlwaysOnTop(pinned_);
  persistDetached();
  QPointer<ToolWindowHost> self(this);
  if (mainWindow_) {
    QCoro::Task<NoReply> telling = mainLine().send(
        kToolWindowPinChangedMessage, ToolWindowPinReport{.groupId = {}, .pinned = pinned_, .group = {}}, codec_.timeId());
    co_await std::move(telling);
  }
  if (self) emit changed();
}

}  // namespace app

#include "app/features/capture/capture_shortcuts.h"

#include <QTimer>

#include "app/features/capture/capture_controller.h"

namespace app {

CaptureShortcuts::CaptureShortcuts(CaptureController& controller, AppFeedbackController feedback, QObject* parent)
    : QObject(parent), controller_(controller), feedback_(std::move(feedback)) {
  connect(&controller_, &CaptureController::stateChanged, this, &CaptureShortcuts::onState);
  connect(&controller_, &CaptureController::noticeRequested, this,
          [this](const QString& message, bool error) { tell(message, error ? AppFeedbackTone::error : AppFeedbackTone::success); });
  // The notice of an earlier capture is no part of the next one's picture.
  connect(&controller_, &CaptureController::starting, this, [this] {
    if (const quint32 window = desktopNotice_.hideNow()) controller_.hiddenForCapture(window);
  });
}

void CaptureShortcuts::tell(const QString& message, AppFeedbackTone tone) {
  const AppFeedbackHost* host = feedback_.host();
  if (host && host->window()->isVisible()) feedback_.show(message, {.tone = tone});
  else desktopNotice_.show(message, tone);
}

void CaptureShortcuts::onState(const CaptureState& state) {
  if (state.phase == CapturePhase::done) {
    tell(QStringLiteral("已复制到剪贴板"), AppFeedbackTone::success);
  } else if (state.phase == CapturePhase::error) {
    const QString why = state.error && !state.error->isEmpty() ? *state.error : QStringLiteral("未知错误");
    tell(QStringLiteral("截图失败：") + why, AppFeedbackTone::error);
  } else {
    return;
  }
  // After the notifying call returns: the controller finishes its own step first.
  QTimer::singleShot(0, &controller_, [controller = &controller_] {
    if (controller->phase() == CapturePhase::done || controller->phase() == CapturePhase::error)
      controller->acknowledge();
  });
}

}  // namespace app

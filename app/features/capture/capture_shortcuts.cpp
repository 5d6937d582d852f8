#include "app/features/capture/capture_shortcuts.h"

#include <QTimer>

#include "app/features/capture/capture_controller.h"

namespace app {

CaptureShortcuts::CaptureShortcuts(CaptureController& controller, AppFeedbackController feedback, QObject* parent)
    : QObject(parent), controller_(controller), feedback_(std::move(feedback)) {
  connect(&controller_, &CaptureController::stateChanged, this, &CaptureShortcuts::onState);
}

void CaptureShortcuts::onState(const CaptureState& state) {
  if (state.phase == CapturePhase::done) {
    feedback_.show(QStringLiteral("已复制到剪贴板"), {.tone = AppFeedbackTone::success});
  } else if (state.phase == CapturePhase::error) {
    const QString why = state.error && !state.error->isEmpty() ? *state.error : QStringLiteral("未知错误");
    feedback_.show(QStringLiteral("截图失败：") + why, {.tone = AppFeedbackTone::error});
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

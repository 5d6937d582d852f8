#pragma once

#include <QObject>

#include "app/features/capture/capture_desktop_notice.h"
#include "app/shared/widgets/app_feedback.h"

namespace app {

class CaptureController;
struct CaptureState;

// Reports the end of every capture with a notice in the main window's feedback host (in a notice
// window of its own while the main window is hidden), then acknowledges it so the next capture
// can start.
class CaptureShortcuts : public QObject {
  Q_OBJECT
 public:
  CaptureShortcuts(CaptureController& controller, AppFeedbackController feedback, QObject* parent = nullptr);

 private:
  void onState(const CaptureState& state);
  void tell(const QString& message, AppFeedbackTone tone);

  CaptureController& controller_;
  AppFeedbackController feedback_;
  CaptureDesktopNotice desktopNotice_;
};

}  // namespace app

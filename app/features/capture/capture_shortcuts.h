#pragma once

#include <QObject>

#include "app/shared/widgets/app_feedback.h"

namespace app {

class CaptureController;
struct CaptureState;

// Reports the end of every capture with a notice in the main window's feedback host, then
// acknowledges it so the next capture can start.
class CaptureShortcuts : public QObject {
  Q_OBJECT
 public:
  CaptureShortcuts(CaptureController& controller, AppFeedbackController feedback, QObject* parent = nullptr);

 private:
  void onState(const CaptureState& state);

  CaptureController& controller_;
  AppFeedbackController feedback_;
};

}  // namespace app

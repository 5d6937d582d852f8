#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/see_through_window.h"

namespace app {

class AppFeedbackNoticeView;

// A notice of its own small window at the bottom of the screen under the pointer: what a capture
// tells the user after it ended, when the main window that would show it is hidden.
class CaptureDesktopNotice : public QObject {
  Q_OBJECT
 public:
  explicit CaptureDesktopNotice(QObject* parent = nullptr);
  ~CaptureDesktopNotice() override;

  // A newer notice replaces the one shown.
  void show(const QString& message, AppFeedbackTone tone);
  // Takes a notice on screen away at once, as for a grab; its window's id, or 0 when none was shown.
  quint32 hideNow();
  // The window, while a notice is up (nullptr before the first).
  QWidget* window() const { return window_.get(); }

 private:
  std::unique_ptr<QWidget> window_;
  std::optional<SeeThroughWindow> seeThrough_;
  QPointer<AppFeedbackNoticeView> view_;
  QTimer hideTimer_;
};

}  // namespace app

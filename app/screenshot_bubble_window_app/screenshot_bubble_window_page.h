#pragma once

#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_launch_args.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "app/screenshot_bubble_window_app/tool_window_resident_bubble.h"
#include "common/serial_queue.h"

namespace platform {
class MultiWindow;
class WindowManager;
}  // namespace platform

namespace app {

// The screenshot bubble's window: starts hidden 16 px from the bottom-right of the primary work
// area, shows and hides as the main window says, widens for its action panel, and docks itself
// to the work areas' outer edges after a move. Every bounds change is one step of its queue.
class ScreenshotBubbleWindowPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDockDelayMs = 220;

  ScreenshotBubbleWindowPage(ScreenshotBubbleLaunchArgs args, platform::MultiWindow& windows,
                             platform::WindowManager& windowManager, QWidget* parent = nullptr);
  ~ScreenshotBubbleWindowPage() override;

  bool ready() const { return ready_; }
  bool expanded() const { return expanded_; }
  bool expandLeft() const { return expandLeft_; }
  const ScreenshotBubbleConfig& config() const { return config_; }
  ToolWindowResidentBubble* bubble() const { return bubble_; }
  // The last notice shown beside the bubble (a refused image), empty when none.
  const QString& lastNotice() const { return lastNotice_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool large() const;
  QCoro::Task<void> initialize();
  void addMainMessages();
  // A bare call to the main window, not waited for; a refused image's notice is shown.
  template <class Request, class Reply>
  void send(const Message<Request, Reply>& message, const Request& request = {}) {
    post(message.name, message.request.encode(request));
  }
  void post(MessageName method, common::Json arguments);
  void showNotice(const QString& message);
  QCoro::Task<void> enqueueGeometry(std::function<QCoro::Task<void>()> step);
  QCoro::Task<void> setSurfaceExpanded(bool expanded, bool force = false);
  QCoro::Task<void> startBubbleDragging();
  void onWindowMoved(const QRect& bounds);
  QCoro::Task<void> dockToWorkAreaEdge();
  void applyBounds(const QRectF& bounds);

  ScreenshotBubbleLaunchArgs args_;
  platform::MultiWindow& windows_;
  platform::WindowManager& windowManager_;
  ScreenshotBubbleConfig config_;
  ToolWindowResidentBubble* bubble_ = nullptr;
  common::SerialQueue geometry_;
  QTimer dockTimer_;
  std::optional<QPointF> lastCursor_;
  std::optional<QRect> ownBounds_;  // the last bounds this page set: its move event is not the user's
  bool ready_ = false;
  bool expandLeft_ = true;
  bool expanded_ = false;
  bool applyingBounds_ = false;
  bool docking_ = false;
  QString lastNotice_;
  // Names the bubble does not know change nothing.
  MessageRegistry messages_{MessageRegistry::replyWith(common::Json())};
};

}  // namespace app

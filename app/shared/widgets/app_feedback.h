#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "common/delay_scheduler.h"

namespace app {

enum class AppFeedbackTone { info, success, warning, error };
enum class AppFeedbackPlacement { main, toolWindow, captureOverlay };

struct AppFeedbackNotice {
  qint64 serial = 0;
  QString message;
  AppFeedbackTone tone = AppFeedbackTone::info;
  AppFeedbackPlacement placement = AppFeedbackPlacement::main;
  std::optional<QRect> area;
  QString actionLabel;
  std::function<void()> onAction;
};

struct AppFeedbackShowOptions {
  std::optional<QString> actionLabel;
  std::optional<std::chrono::milliseconds> duration;
  std::function<void()> onAction;
  std::optional<AppFeedbackPlacement> placement;
  // The part of the host the notice is centred in and measured from (one monitor of a capture
  // overlay that spans several), in the host's coordinates; the whole host when none.
  std::optional<QRect> area;
  AppFeedbackTone tone = AppFeedbackTone::info;
};

class AppFeedbackHost;

// A handle on one host; the fallback handle has none and drops every notice.
class AppFeedbackController {
 public:
  explicit AppFeedbackController(AppFeedbackHost* host = nullptr) : host_(host) {}
  void show(const QString& message, const AppFeedbackShowOptions& options = {}) const;
  AppFeedbackHost* host() const { return host_; }

 private:
  QPointer<AppFeedbackHost> host_;
};

struct AppFeedback {
  // The controller of the nearest host above `widget`, or the fallback. Dialogs of a window sit
  // inside its host, so views in them find it too.
  static const AppFeedbackController& of(const QWidget* widget);
  static const AppFeedbackController& fallback();
  // Display time of a tone when the caller gives none: 3.5 s for errors, 2.5 s otherwise.
  static std::chrono::milliseconds defaultDuration(AppFeedbackTone tone);
  // A notice of a tool window's page, placed above the window's bottom bar.
  static void showInToolWindow(const QWidget* widget, const QString& message, AppFeedbackTone tone,
                               std::optional<std::chrono::milliseconds> duration = std::nullopt,
                               QString actionLabel = {}, std::function<void()> onAction = {});
};

class AppFeedbackNoticeView;

// Shows one transient notice at a time over its content. Every window root installs one.
class AppFeedbackHost : public QWidget {
  Q_OBJECT

 public:
  // Without a scheduler the host runs its hide timers on the event loop.
  AppFeedbackHost(QWidget* child, AppFeedbackPlacement placement, QWidget* parent = nullptr,
                  common::DelayScheduler* scheduler = nullptr);
  ~AppFeedbackHost() override;

  QWidget* child() const { return child_; }
  // Makes `child` the host's content. A child built with this host as its parent already is not
  // moved, so a big tree is not styled twice.
  void setChild(QWidget* child);
  AppFeedbackPlacement placement() const { return placement_; }
  const AppFeedbackController& controller() const { return controller_; }
  const std::optional<AppFeedbackNotice>& current() const { return current_; }
  // The notice card on screen (also while it fades out); nullptr when none.
  AppFeedbackNoticeView* noticeView() const;
  // Distance of the notice's bottom edge above the bottom edge of its area (the host's by default).
  double bottomOffset(AppFeedbackPlacement placement, std::optional<QRect> area = std::nullopt) const;
  void setBottomSafeInset(double inset);

  void showNotice(const QString& message, const AppFeedbackShowOptions& options = {});
  // As showNotice, but a host not on screen yet (a window that starts hidden) keeps the notice
  // until it is first shown, so its time is not spent unseen. A later call replaces a kept one.
  void showNoticeWhenVisible(const QString& message, const AppFeedbackShowOptions& options = {});
  // What the notice's action button does.
  void dismiss();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void clearCurrent();
  void present();
  void layoutNotices();

  QWidget* child_;
  AppFeedbackPlacement placement_;
  std::unique_ptr<common::DelayScheduler> ownScheduler_;
  common::DelayScheduler& scheduler_;
  AppFeedbackController controller_;
  std::optional<AppFeedbackNotice> current_;
  common::DelayScheduler::Id hideTimer_ = 0;
  qint64 serial_ = 0;
  double bottomSafeInset_ = 0;
  QPointer<AppFeedbackNoticeView> incoming_;
  std::optional<std::pair<QString, AppFeedbackShowOptions>> untilVisible_;
};

}  // namespace app

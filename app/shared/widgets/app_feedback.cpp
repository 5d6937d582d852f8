#include "app/shared/widgets/app_feedback.h"

#include <QAccessible>
#include <QEvent>

#include "app/shared/widgets/app_feedback_notice_view.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/soft_shadow.h"

namespace app {

void AppFeedbackController::show(const QString& message, const AppFeedbackShowOptions& options) const {
  if (host_) host_->showNotice(message, options);
}

void AppFeedback::showInToolWindow(const QWidget* widget, const QString& message, AppFeedbackTone tone,
                                   std::optional<std::chrono::milliseconds> duration, QString actionLabel,
                                   std::function<void()> onAction) {
  AppFeedbackShowOptions options;
  if (!actionLabel.isEmpty()) options.actionLabel = std::move(actionLabel);
  options.duration = duration;
  options.onAction = std::move(onAction);
  options.placement = AppFeedbackPlacement::toolWindow;
  options.tone = tone;
  of(widget).show(message, options);
}

const AppFeedbackController& AppFeedback::fallback() {
  static const AppFeedbackController none;
  return none;
}

const AppFeedbackController& AppFeedback::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* host = qobject_cast<const AppFeedbackHost*>(w)) return host->controller();
  }
  return fallback();
}

std::chrono::milliseconds AppFeedback::defaultDuration(AppFeedbackTone tone) {
  return std::chrono::milliseconds(tone == AppFeedbackTone::error ? 3500 : 2500);
}

AppFeedbackHost::AppFeedbackHost(QWidget* child, AppFeedbackPlacement placement, QWidget* parent,
                                 common::DelayScheduler* scheduler)
    : QWidget(parent),
      child_(child),
      placement_(placement),
      ownScheduler_(scheduler ? nullptr : std::make_unique<common::TimerDelayScheduler>()),
      scheduler_(scheduler ? *scheduler : *ownScheduler_),
      controller_(this) {
  setChild(child);
}

void AppFeedbackHost::setChild(QWidget* child) {
  child_ = child;
  if (!child_) return;
  if (child_->parentWidget() != this) child_->setParent(this);
  child_->setGeometry(rect());
  child_->show();
  // Notices stay above the content.
  if (incoming_) incoming_->raise();
}

AppFeedbackHost::~AppFeedbackHost() {
  if (hideTimer_) scheduler_.cancel(hideTimer_);
}

AppFeedbackNoticeView* AppFeedbackHost::noticeView() const { return current_ ? incoming_.data() : nullptr; }

double AppFeedbackHost::bottomOffset(AppFeedbackPlacement placement, std::optional<QRect> area) const {
  switch (placement) {
    case AppFeedbackPlacement::main: return 24 + bottomSafeInset_;
    case AppFeedbackPlacement::toolWindow: return 52 + bottomSafeInset_;
    case AppFeedbackPlacement::captureOverlay: {
      const QWidget* w = window();
      const int tall = area ? area->height() : w ? w->height() : height();
      return 0.16 * tall + bottomSafeInset_;
    }
  }
  return 24 + bottomSafeInset_;
}

void AppFeedbackHost::setBottomSafeInset(double inset) {
  bottomSafeInset_ = inset;
  layoutNotices();
}

void AppFeedbackHost::showNotice(const QString& message, const AppFeedbackShowOptions& options) {
  const QString trimmed = message.trimmed();
  if (trimmed.isEmpty()) return;
  if (hideTimer_) {
    scheduler_.cancel(hideTimer_);
    hideTimer_ = 0;
  }
  AppFeedbackNotice notice;
  notice.serial = ++serial_;
  notice.message = trimmed;
  notice.tone = options.tone;
  notice.placement = options.placement.value_or(placement_);
  notice.area = options.area;
  notice.actionLabel = options.actionLabel.value_or(QString());
  notice.onAction = options.onAction;
  current_ = std::move(notice);
  present();
  const auto duration = options.duration.value_or(AppFeedback::defaultDuration(options.tone));
  const qint64 serial = current_->serial;
  hideTimer_ = scheduler_.schedule(duration, [this, serial] {
    if (!current_ || current_->serial != serial) return;
    hideTimer_ = 0;
    clearCurrent();
  });
}

void AppFeedbackHost::showNoticeWhenVisible(const QString& message, const AppFeedbackShowOptions& options) {
  if (isVisible()) {
    showNotice(message, options);
    return;
  }
  untilVisible_.emplace(message, options);
}

void AppFeedbackHost::dismiss() {
  if (!current_) return;
  auto action = current_->onAction;
  if (action) action();
  if (hideTimer_) {
    scheduler_.cancel(hideTimer_);
    hideTimer_ = 0;
  }
  clearCurrent();
}

void AppFeedbackHost::clearCurrent() {
  current_.reset();
  if (incoming_) incoming_->leave();
  incoming_.clear();
}

void AppFeedbackHost::present() {
  if (incoming_) incoming_->leave();
  auto* view = new AppFeedbackNoticeView(*current_, this);
  connect(view, &AppFeedbackNoticeView::actionTriggered, this, &AppFeedbackHost::dismiss);
  incoming_ = view;
  layoutNotices();
  if (child_ && view->width() > 0) {
    QImage behind = child_->grab(view->geometry().translated(-child_->pos())).toImage();
    blurImage(behind, 16 * behind.devicePixelRatio());
    view->setBackdrop(std::move(behind));
  }
  view->show();
  view->raise();
  QAccessibleEvent announce(view, QAccessible::Alert);
  QAccessible::updateAccessibility(&announce);
}

void AppFeedbackHost::layoutNotices() {
  for (AppFeedbackNoticeView* view : findChildren<AppFeedbackNoticeView*>(QString(), Qt::FindDirectChildrenOnly)) {
    const AppFeedbackNotice& notice = view->notice();
    const std::optional<QRect> area = notice.area ? std::optional(notice.area->intersected(rect())) : std::nullopt;
    const QRect within = area.value_or(rect());
    const int available = std::max(0, within.width() - 32);
    const QSize size = view->sizeFor(available);
    const int bottom = within.bottom() + 1 - int(std::lround(bottomOffset(notice.placement, area)));
    view->setGeometry(within.left() + 16 + (available - size.width()) / 2, bottom - size.height(), size.width(),
                      size.height());
    view->raise();
  }
}

void AppFeedbackHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (child_) child_->setGeometry(rect());
  layoutNotices();
}

bool AppFeedbackHost::event(QEvent* event) {
  const bool result = QWidget::event(event);
  if (event->type() == QEvent::Show && untilVisible_) {
    const auto [message, options] = *std::exchange(untilVisible_, std::nullopt);
    showNotice(message, options);
  }
  if (event->type() == QEvent::ChildAdded) {
    // Routes opened later stack above the content; notices stay above them.
    for (AppFeedbackNoticeView* view : findChildren<AppFeedbackNoticeView*>(QString(), Qt::FindDirectChildrenOnly))
      view->raise();
  }
  return result;
}

}  // namespace app

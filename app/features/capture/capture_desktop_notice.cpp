#include "app/features/capture/capture_desktop_notice.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "app/shared/widgets/app_feedback_notice_view.h"

namespace app {
namespace {

constexpr int kBottomGap = 48;
constexpr int kSideInset = 16;

}  // namespace

CaptureDesktopNotice::CaptureDesktopNotice(QObject* parent) : QObject(parent) {
  hideTimer_.setSingleShot(true);
  connect(&hideTimer_, &QTimer::timeout, this, [this] {
    if (window_) window_->hide();
  });
}

CaptureDesktopNotice::~CaptureDesktopNotice() = default;

void CaptureDesktopNotice::show(const QString& message, AppFeedbackTone tone) {
  if (!window_) {
    // Shown without taking the keyboard from the window the user works in.
    window_ = std::make_unique<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                     Qt::WindowDoesNotAcceptFocus);
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    seeThrough_.emplace(window_.get());
  }
  if (view_) delete view_.data();
  AppFeedbackNotice notice;
  notice.message = message.trimmed();
  notice.tone = tone;
  view_ = new AppFeedbackNoticeView(notice, window_.get());
  const QSize size = view_->sizeFor(AppFeedbackNoticeView::kMaxWidth);
  const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
  const QSize outer = size + QSize(2 * kSideInset, 2 * kSideInset);
  window_->setGeometry(QRect(QPoint(area.center().x() - outer.width() / 2, area.bottom() - kBottomGap - outer.height()), outer));
  view_->setGeometry(QRect(QPoint(kSideInset, kSideInset), size));
  seeThrough_->fitShape(view_->cardRect().translated(kSideInset, kSideInset), AppFeedbackNoticeView::kCardRadius);
  view_->show();
  // The title is never drawn; it names the notice for assistive tools.
  window_->setWindowTitle(notice.message);
  window_->show();
  window_->raise();
  hideTimer_.start(AppFeedback::defaultDuration(tone));
}

quint32 CaptureDesktopNotice::hideNow() {
  if (!window_ || !window_->isVisible()) return 0;
  hideTimer_.stop();
  window_->hide();
  return static_cast<quint32>(window_->winId());
}

}  // namespace app

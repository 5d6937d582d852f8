#include "app/features/capture/pin/desktop_pin_window.h"

#include <QBuffer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "app/features/capture/capture_controller.h"
#include "common/log.h"
#include "platform/plugins/clipboard/clipboard.h"

namespace app {
namespace {

constexpr QRgb kBorder = 0xFF60A5FA;

QByteArray encodePng(QImage image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

}  // namespace

DesktopPinWindow::DesktopPinWindow(QImage region, QRect frame, CaptureController& controller)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      region_(std::move(region)),
      controller_(controller) {
  setObjectName(QStringLiteral("desktop-pin"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("贴图"));
  setFocusPolicy(Qt::StrongFocus);
  setGeometry(frame);
  // Out of the way while a later capture grabs the desktop and shows its overlay.
  connect(&controller_, &CaptureController::starting, this, [this] {
    if (!isVisible()) return;
    controller_.hiddenForCapture(static_cast<quint32>(winId()));
    hide();
  });
  connect(&controller_, &CaptureController::stateChanged, this, [this](const CaptureState& state) {
    if (state.phase == CapturePhase::idle || state.phase == CapturePhase::done || state.phase == CapturePhase::error)
      show();
  });
  connect(&controller_, &QObject::destroyed, this, &QWidget::close);
}

void DesktopPinWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(rect()), region_);
  p.setPen(QPen(QColor::fromRgba(kBorder), 1.5));
  p.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
}

void DesktopPinWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) return showMenu(event->globalPosition().toPoint());
  if (event->button() == Qt::LeftButton) grab_ = event->position();
}

void DesktopPinWindow::mouseMoveEvent(QMouseEvent* event) {
  if (grab_) move((event->globalPosition() - *grab_).toPoint());
}

void DesktopPinWindow::mouseReleaseEvent(QMouseEvent*) { grab_.reset(); }

void DesktopPinWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) close();
}

void DesktopPinWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) close();
}

void DesktopPinWindow::showMenu(QPoint global) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu->addAction(QStringLiteral("复制")), &QAction::triggered, this, [this] { copyRegion(); });
  connect(menu->addAction(QStringLiteral("取消")), &QAction::triggered, this, &QWidget::close);
  menu->popup(global);
}

QCoro::Task<void> DesktopPinWindow::copyRegion() {
  QPointer<DesktopPinWindow> self(this);
  const QByteArray png = co_await QtConcurrent::run(&encodePng, region_);
  if (!self) co_return;
  common::Expected<void> copied;
  platform::Clipboard* clipboard = controller_.clipboard();
  if (!clipboard || png.isEmpty() || !(copied = clipboard->setPng(png)))
    common::debugLog("capture", QStringLiteral("pinned copy failed: ") + (copied ? QStringLiteral("剪贴板不可用") : copied.error().message));
}

}  // namespace app

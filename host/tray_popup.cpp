#include "host/tray_popup.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "host/native_trace.h"
#include "platform/engine/monitor_dpi.h"

namespace host {
namespace {

TrayPopup* openPopup = nullptr;

}  // namespace

bool TrayPopup::isOpen() { return openPopup != nullptr; }

TrayPopup* TrayPopup::openMenu() { return openPopup; }

bool TrayPopup::showTrayPopupMenu(QPoint anchor, TrayMenuLook look, QWidget* owner, std::function<void(int)> closed) {
  if (openPopup != nullptr) {
    return false;
  }
  QScreen* screen = QGuiApplication::screenAt(anchor);
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  const int dpi = platform::monitorDpiAt(anchor);
  look.metrics = trayMenuMetrics(dpi > 0 ? dpi : 96);
  writeNativeTrace("tray menu dpi=" + std::to_string(look.metrics.dpi) +
                   " width=" + std::to_string(look.metrics.contentWidth) +
                   " itemHeight=" + std::to_string(look.metrics.rowHeight));
  const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
  auto* popup = new TrayPopup(look, ratio, owner);
  const QSize size = popup->size();
  int x = anchor.x() - size.width() / 2;
  int y = anchor.y() - static_cast<int>(std::lround(look.metrics.anchorGap / ratio)) - size.height();
  if (screen != nullptr) {
    const QRect work = screen->availableGeometry();
    x = std::max(work.left(), std::min(x, work.left() + work.width() - size.width()));
    y = std::max(work.top(), std::min(y, work.top() + work.height() - size.height()));
  }
  popup->move(x, y);
  // Queued: the choice is handled after the input event that made it, never inside it.
  QObject* receiver = owner ? static_cast<QObject*>(owner) : QCoreApplication::instance();
  connect(popup, &TrayPopup::closed, receiver, std::move(closed), Qt::QueuedConnection);
  popup->open();
  return true;
}

TrayPopup::TrayPopup(TrayMenuLook look, qreal devicePixelRatio, QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      look_(std::move(look)),
      ratio_(devicePixelRatio > 0 ? devicePixelRatio : 1.0) {
  setWindowTitle(QStringLiteral("Tolvane"));
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(QSize(static_cast<int>(std::ceil(look_.metrics.popupWidth / ratio_)),
                     static_cast<int>(std::ceil(look_.metrics.popupHeight() / ratio_))));
  repaintPopup();
}

TrayPopup::~TrayPopup() {
  if (openPopup == this) {
    openPopup = nullptr;
  }
}

void TrayPopup::open() {
  openPopup = this;
  show();
  activateWindow();
  setFocus();
}

bool TrayPopup::event(QEvent* event) {
  // The deferred delete that finishWhenDone posted destroys this widget inside QWidget::event.
  if (event->type() == QEvent::DeferredDelete) return QWidget::event(event);
  const bool handled = QWidget::event(event);
  finishWhenDone();
  return handled;
}

void TrayPopup::finishWhenDone() {
  if (finished_ || !state_.done()) {
    return;
  }
  finished_ = true;
  if (openPopup == this) {
    openPopup = nullptr;
  }
  hide();
  emit closed(state_.chosen());
  deleteLater();
}

void TrayPopup::repaintPopup() {
  image_ = paintTrayPopup(look_, state_);
  image_.setDevicePixelRatio(ratio_);
  update();
}

void TrayPopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPointF(0, 0), image_);
}

int TrayPopup::rowAt(QPointF logical) const {
  const QPoint device(static_cast<int>(std::floor(logical.x() * ratio_)),
                      static_cast<int>(std::floor(logical.y() * ratio_)));
  return hitTestTrayItem(look_.metrics, device.x(), device.y(), look_.metrics.popupWidth,
                         look_.metrics.popupHeight());
}

void TrayPopup::keyPressEvent(QKeyEvent* event) {
  using Key = TrayPopupState::Key;
  std::optional<Key> key;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key = Key::Enter;
      break;
    case Qt::Key_Space:
      key = Key::Space;
      break;
    case Qt::Key_Escape:
      key = Key::Escape;
      break;
    case Qt::Key_Down:
      key = Key::Down;
      break;
    case Qt::Key_Up:
      key = Key::Up;
      break;
    case Qt::Key_Home:
      key = Key::Home;
      break;
    case Qt::Key_End:
      key = Key::End;
      break;
    case Qt::Key_Alt:
    case Qt::Key_F10:
      state_.dismiss();
      return;
    default:
      if (event->modifiers() & Qt::AltModifier) {
        state_.dismiss();
        return;
      }
      QWidget::keyPressEvent(event);
      return;
  }
  if (state_.key(*key)) {
    repaintPopup();
  }
}

void TrayPopup::mouseMoveEvent(QMouseEvent* event) {
  if (state_.mouseMove(rowAt(event->position()))) {
    repaintPopup();
  }
}

void TrayPopup::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    state_.dismiss();
    return;
  }
  const bool inside = rect().contains(event->position().toPoint());
  state_.mouseDown(inside ? rowAt(event->position()) : -1);
}

void TrayPopup::mouseReleaseEvent(QMouseEvent* event) {
  const bool inside = rect().contains(event->position().toPoint());
  state_.mouseUp(inside ? rowAt(event->position()) : -1);
}

void TrayPopup::hideEvent(QHideEvent* event) {
  state_.dismiss();
  QWidget::hideEvent(event);
}

void TrayPopup::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) {
    // A Qt popup that never got activation (no window manager focus) keeps its grab; only a
    // real loss after activation ends it.
    if (QGuiApplication::focusWindow() != nullptr && QGuiApplication::focusWindow() != windowHandle()) {
      state_.dismiss();
    }
  }
  QWidget::changeEvent(event);
}

}  // namespace host

#include "host/tray_icon.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>
#include <utility>

#include "host/native_trace.h"
#include "host/native_window_id.h"

namespace host {
namespace {

// The program's icon: a rounded tile with capture corners.
QIcon programIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3B, 0x82, 0xF6));
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 5.0, size / 5.0);
    p.setPen(QPen(Qt::white, std::max(1.0, size / 12.0)));
    const qreal a = size * 0.25, b = size * 0.75, l = size * 0.18;
    p.drawLine(QPointF(a, a), QPointF(a + l, a));
    p.drawLine(QPointF(a, a), QPointF(a, a + l));
    p.drawLine(QPointF(b, b), QPointF(b - l, b));
    p.drawLine(QPointF(b, b), QPointF(b, b - l));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

TrayIcon::TrayIcon(const QWidget* owner, QObject* parent) : QObject(parent), owner_(owner) {}

TrayIcon::~TrayIcon() {
  if (icon_) icon_->hide();
}

bool TrayIcon::addTrayIcon() {
  const bool hadIcon = icon_ != nullptr;
  removeTrayIcon();
  const bool available = QSystemTrayIcon::isSystemTrayAvailable();
  if (available) {
    icon_ = std::make_unique<QSystemTrayIcon>(programIcon());
    icon_->setToolTip(QStringLiteral("Tolvane"));
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
        emit clicked();
      } else if (reason == QSystemTrayIcon::Context) {
        emit menuRequested();
      }
    });
    icon_->show();
  }
  char line[96];
  std::snprintf(line, sizeof line, "tray add hwnd=%016llX delete=%d add=%d error=%d",
                static_cast<unsigned long long>(nativeWindowId(owner_)), hadIcon ? 1 : 0, available ? 1 : 0, available ? 0 : 1);
  writeNativeTrace(line);
  return available;
}

void TrayIcon::removeTrayIcon() {
  if (icon_) {
    icon_->hide();
    // The tray's exit command arrives from inside the icon's own mouse handler.
    icon_.release()->deleteLater();
  }
}

namespace {

// Watches every paint of the program for the first of the embedded icon's window (Qt's own
// widget class for it) and calls back after it, or after the limit, whichever comes first.
class FirstIconPaint : public QObject {
 public:
  FirstIconPaint(int limitMs, std::function<void()> then, QObject* parent) : QObject(parent), then_(std::move(then)) {
    qApp->installEventFilter(this);
    QTimer::singleShot(limitMs, this, [this] { finish(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Behind the paint, which is then on the screen.
    if (event->type() == QEvent::Paint && watched->inherits("QSystemTrayIconSys"))
      QTimer::singleShot(0, this, [this] { finish(); });
    return false;
  }

 private:
  void finish() {
    if (!then_) return;
    qApp->removeEventFilter(this);
    // The paint's requests reach the server now, not when the loop next waits.
    QGuiApplication::sync();
    std::exchange(then_, {})();
    deleteLater();
  }

  std::function<void()> then_;
};

}  // namespace

void TrayIcon::afterFirstPaint(int limitMs, std::function<void()> then) {
  if (!isShown()) {
    QTimer::singleShot(0, this, std::move(then));
    return;
  }
  new FirstIconPaint(limitMs, std::move(then), this);
}

bool TrayIcon::isShown() const { return icon_ && icon_->isVisible(); }

QRect TrayIcon::geometry() const { return icon_ ? icon_->geometry() : QRect(); }

}  // namespace host

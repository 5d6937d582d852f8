#include "app/features/chat/chat_controls.h"

#include <QPainter>
#include <QPainterPath>

#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

AppIcon stroked(std::function<void(QPainterPath&, const QRectF&)> shape) {
  return AppIcon::fromPainter([shape = std::move(shape)](QPainter& painter, const QRectF& box, const QColor& color) {
    QPainterPath path;
    shape(path, box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, std::max(1.2, box.width() / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
  });
}

}  // namespace

QIcon chatIcon(const AppIcon& icon, const QColor& color, int size) {
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  icon.paint(painter, QRectF(0, 0, size, size), color);
  painter.end();
  return QIcon(pixmap);
}

QToolButton* chatIconButton(const AppIcon& icon, const QString& tooltip, QWidget* parent, int size) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setIcon(chatIcon(icon, QColor::fromRgba(colorsOf(parent).icon.normal)));
  button->setIconSize(QSize(16, 16));
  button->setFixedSize(std::max(24, size), std::max(24, size));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QToolButton* chatTextButton(const QString& text, QWidget* parent, const AppIcon& icon) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setText(text);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QToolButton{color:%1;}QToolButton:disabled{color:%2;}")
                            .arg(QColor::fromRgba(colorsOf(parent).text.secondary).name(),
                                 QColor::fromRgba(colorsOf(parent).text.hint).name()));
  if (!icon.isNull()) {
    button->setIcon(chatIcon(icon, QColor::fromRgba(colorsOf(parent).brand.primary)));
    button->setIconSize(QSize(14, 14));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  return button;
}

AppIcon ChatIcons::speechBubble() {
  return stroked([](QPainterPath& p, const QRectF& b) {
    const QRectF r = b.adjusted(b.width() * 0.12, b.height() * 0.15, -b.width() * 0.12, -b.height() * 0.3);
    p.addRoundedRect(r, r.height() * 0.3, r.height() * 0.3);
    p.moveTo(r.left() + r.width() * 0.25, r.bottom());
    p.lineTo(r.left() + r.width() * 0.2, b.bottom() - b.height() * 0.1);
    p.lineTo(r.left() + r.width() * 0.45, r.bottom());
  });
}

AppIcon ChatIcons::briefcase() {
  return stroked([](QPainterPath& p, const QRectF& b) {
    const QRectF body = b.adjusted(b.width() * 0.1, b.height() * 0.3, -b.width() * 0.1, -b.height() * 0.15);
    p.addRoundedRect(body, 2, 2);
    p.addRect(QRectF(b.center().x() - b.width() * 0.15, b.top() + b.height() * 0.15, b.width() * 0.3, b.height() * 0.15));
  });
}

AppIcon ChatIcons::moreDots() {
  return AppIcon::fromPainter([](QPainter& painter, const QRectF& b, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double r = b.width() * 0.08;
    for (int i = -1; i <= 1; ++i) painter.drawEllipse(QPointF(b.center().x() + i * b.width() * 0.28, b.center().y()), r, r);
    painter.restore();
  });
}

AppIcon ChatIcons::sidebar() {
  return stroked([](QPainterPath& p, const QRectF& b) {
    const QRectF r = b.adjusted(b.width() * 0.12, b.height() * 0.18, -b.width() * 0.12, -b.height() * 0.18);
    p.addRoundedRect(r, 2, 2);
    p.moveTo(r.left() + r.width() * 0.35, r.top());
    p.lineTo(r.left() + r.width() * 0.35, r.bottom());
  });
}

AppIcon ChatIcons::edit() {
  return stroked([](QPainterPath& p, const QRectF& b) {
    p.moveTo(b.left() + b.width() * 0.2, b.bottom() - b.height() * 0.2);
    p.lineTo(b.left() + b.width() * 0.25, b.bottom() - b.height() * 0.38);
    p.lineTo(b.right() - b.width() * 0.3, b.top() + b.height() * 0.15);
    p.lineTo(b.right() - b.width() * 0.15, b.top() + b.height() * 0.3);
    p.lineTo(b.left() + b.width() * 0.38, b.bottom() - b.height() * 0.25);
    p.closeSubpath();
  });
}

AppIcon ChatIcons::popupEdit() {
  return stroked([](QPainterPath& p, const QRectF& b) {
    p.addRoundedRect(b.adjusted(b.width() * 0.15, b.height() * 0.25, -b.width() * 0.25, -b.height() * 0.15), 2, 2);
    p.moveTo(b.left() + b.width() * 0.55, b.top() + b.height() * 0.15);
    p.lineTo(b.right() - b.width() * 0.1, b.top() + b.height() * 0.15);
    p.lineTo(b.right() - b.width() * 0.1, b.top() + b.height() * 0.5);
  });
}

AppIcon ChatIcons::thinking() {
  return stroked([](QPainterPath& p, const QRectF& b) {
    p.addEllipse(QRectF(b.left() + b.width() * 0.22, b.top() + b.height() * 0.12, b.width() * 0.56, b.height() * 0.56));
    p.moveTo(b.center().x() - b.width() * 0.12, b.bottom() - b.height() * 0.15);
    p.lineTo(b.center().x() + b.width() * 0.12, b.bottom() - b.height() * 0.15);
  });
}

AppIcon ChatIcons::cropFrame() {
  return stroked([](QPainterPath& p, const QRectF& b) {
    const double a = b.width() * 0.25;
    p.moveTo(b.left() + a, b.top() + b.height() * 0.1);
    p.lineTo(b.left() + a, b.bottom() - a);
    p.lineTo(b.right() - b.width() * 0.1, b.bottom() - a);
    p.moveTo(b.left() + b.width() * 0.1, b.top() + a);
    p.lineTo(b.right() - a, b.top() + a);
    p.lineTo(b.right() - a, b.bottom() - b.height() * 0.1);
  });
}

AppIcon ChatIcons::uploadFile() {
  return stroked([](QPainterPath& p, const QRectF& b) {
    const double l = b.left() + b.width() * 0.22, r = b.right() - b.width() * 0.22;
    const double t = b.top() + b.height() * 0.1, d = b.bottom() - b.height() * 0.1;
    const double fold = b.width() * 0.2;
    p.moveTo(l, t);
    p.lineTo(r - fold, t);
    p.lineTo(r, t + fold);
    p.lineTo(r, d);
    p.lineTo(l, d);
    p.closeSubpath();
    const double x = b.center().x();
    p.moveTo(x, d - b.height() * 0.18);
    p.lineTo(x, t + b.height() * 0.32);
    p.moveTo(x - b.width() * 0.13, t + b.height() * 0.45);
    p.lineTo(x, t + b.height() * 0.32);
    p.lineTo(x + b.width() * 0.13, t + b.height() * 0.45);
  });
}

AppIcon ChatIcons::shield() {
  return stroked([](QPainterPath& p, const QRectF& b) {
    const double x = b.center().x();
    p.moveTo(x, b.top() + b.height() * 0.1);
    p.lineTo(b.right() - b.width() * 0.18, b.top() + b.height() * 0.25);
    p.cubicTo(b.right() - b.width() * 0.18, b.top() + b.height() * 0.6, x + b.width() * 0.15, b.bottom() - b.height() * 0.2,
              x, b.bottom() - b.height() * 0.1);
    p.cubicTo(x - b.width() * 0.15, b.bottom() - b.height() * 0.2, b.left() + b.width() * 0.18, b.top() + b.height() * 0.6,
              b.left() + b.width() * 0.18, b.top() + b.height() * 0.25);
    p.closeSubpath();
  });
}

AppIcon ChatIcons::sparkle() {
  return stroked([](QPainterPath& p, const QRectF& b) {
    const QPointF c = b.center();
    const double r = b.width() * 0.38, k = b.width() * 0.08;
    p.moveTo(c.x(), c.y() - r);
    p.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    p.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    p.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    p.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
  });
}

AppIcon ChatIcons::arrowUp() {
  return stroked([](QPainterPath& p, const QRectF& b) {
    const double x = b.center().x();
    p.moveTo(x, b.bottom() - b.height() * 0.18);
    p.lineTo(x, b.top() + b.height() * 0.18);
    p.moveTo(x - b.width() * 0.28, b.top() + b.height() * 0.45);
    p.lineTo(x, b.top() + b.height() * 0.18);
    p.lineTo(x + b.width() * 0.28, b.top() + b.height() * 0.45);
  });
}

namespace {

AppIcon filled(std::function<void(QPainterPath&, const QRectF&)> shape) {
  return AppIcon::fromPainter([shape = std::move(shape)](QPainter& painter, const QRectF& box, const QColor& color) {
    QPainterPath path;
    shape(path, box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
  });
}

}  // namespace

AppIcon ChatIcons::stop() {
  return filled([](QPainterPath& p, const QRectF& b) {
    p.addRoundedRect(b.adjusted(b.width() * 0.28, b.height() * 0.28, -b.width() * 0.28, -b.height() * 0.28), 1.5, 1.5);
  });
}

AppIcon ChatIcons::pause() {
  return filled([](QPainterPath& p, const QRectF& b) {
    const double w = b.width() * 0.14, h = b.height() * 0.5, t = b.top() + b.height() * 0.25;
    p.addRoundedRect(QRectF(b.center().x() - w * 1.6, t, w, h), 1, 1);
    p.addRoundedRect(QRectF(b.center().x() + w * 0.6, t, w, h), 1, 1);
  });
}

AppIcon ChatIcons::play() {
  return filled([](QPainterPath& p, const QRectF& b) {
    p.moveTo(b.left() + b.width() * 0.32, b.top() + b.height() * 0.22);
    p.lineTo(b.right() - b.width() * 0.22, b.center().y());
    p.lineTo(b.left() + b.width() * 0.32, b.bottom() - b.height() * 0.22);
    p.closeSubpath();
  });
}

}  // namespace app

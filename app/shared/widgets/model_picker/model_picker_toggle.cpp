#include "app/shared/widgets/model_picker/model_picker_toggle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/shared/widgets/view_environment.h"

namespace app {

ModelPickerToggle::ModelPickerToggle(std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), onPressed_(std::move(onPressed)) {
  setObjectName(QStringLiteral("model-picker-toggle"));
  setToolTip(QStringLiteral("模型选择"));
  setAccessibleName(QStringLiteral("模型选择"));
  setFixedSize(30, 30);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void ModelPickerToggle::paintEvent(QPaintEvent*) {
  const auto& c = colorsOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (hovered_ || hasFocus()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(c.bg.subtle));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  // A chip: a rounded square core with three pins on each side.
  const QColor accent = QColor::fromRgba(c.brand.primary);
  painter.setPen(QPen(accent, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  const QRectF core(9, 9, 12, 12);
  painter.drawRoundedRect(core, 2.5, 2.5);
  painter.drawRect(core.adjusted(3.5, 3.5, -3.5, -3.5));
  for (double at : {12.0, 15.0, 18.0}) {
    painter.drawLine(QPointF(at, 6), QPointF(at, 9));
    painter.drawLine(QPointF(at, 21), QPointF(at, 24));
    painter.drawLine(QPointF(6, at), QPointF(9, at));
    painter.drawLine(QPointF(21, at), QPointF(24, at));
  }
}

void ModelPickerToggle::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void ModelPickerToggle::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void ModelPickerToggle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPressed_) onPressed_();
}

void ModelPickerToggle::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && onPressed_) onPressed_();
  else QWidget::keyPressEvent(event);
}

}  // namespace app

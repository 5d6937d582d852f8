#include "app/shared/widgets/app_visibility_toggle.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/shared/widgets/accessibility.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

AppVisibilityToggle::AppVisibilityToggle(bool revealed, std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent), revealed_(revealed), onToggle_(std::move(onToggle)) {
  setFixedSize(16, 16);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("显示内容"));
  markAccessibleButton(this, revealed_);
}

void AppVisibilityToggle::setRevealed(bool revealed) {
  if (revealed_ == revealed) return;
  revealed_ = revealed;
  setAccessibleToggled(this, revealed_);
  update();
}

QColor AppVisibilityToggle::iconColor() const {
  const AppColorsScheme& colors = colorsOf(this);
  return QColor::fromRgba(revealed_ ? colors.border.focus : colors.text.hint);
}

void AppVisibilityToggle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintGlyph(painter, revealed_ ? AppGlyph::visibility : AppGlyph::visibilityOff, QRectF(rect()), iconColor());
}

void AppVisibilityToggle::mousePressEvent(QMouseEvent* event) { event->accept(); }

void AppVisibilityToggle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !onToggle_) return;
  auto callback = onToggle_;
  callback();
}

}  // namespace app

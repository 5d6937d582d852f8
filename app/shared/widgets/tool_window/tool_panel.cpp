#include "app/shared/widgets/tool_window/tool_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/shared/widgets/banded_paint.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance.h"

#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

QColor panelColor(QRgb rgba, double alpha) {
  QColor color = QColor::fromRgba(rgba);
  color.setAlphaF(color.alphaF() * alpha);
  return color;
}

QPen strokePen(const QColor& color, double width = 1.8) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Draws in a 24 x 24 grid scaled into the box.
AppIcon gridIcon(std::function<void(QPainter&)> draw) {
  return AppIcon::fromPainter([draw = std::move(draw)](QPainter& p, const QRectF& box, const QColor& color) {
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(strokePen(color));
    p.setBrush(Qt::NoBrush);
    draw(p);
    p.restore();
  });
}

}  // namespace

ToolPanelPane::ToolPanelPane(QWidget* parent) : QWidget(parent) {}

void ToolPanelPane::setContent(QWidget* content) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new ToolPanel(content));
  restyle();
}

QColor ToolPanelPane::panelBackground() const {
  return toolWindowBackgroundWithOpacity(QColor::fromRgba(ToolWindowPalette::of(themeOf(this)).field),
                                         toolWindowEffectiveOpacity(this));
}

QColor ToolPanelPane::panelText(const QColor& background, const QWidget* pane) {
  // The text keeps its contrast on whatever background the theme's chrome gives.
  const bool darkBackground = background.lightnessF() < 0.5;
  return darkBackground ? QColor::fromRgba(0xFFF0F3F9) : QColor::fromRgba(colorsOf(pane).text.primary);
}

QString cssRgba(const QColor& color) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QString dimmedTextSheet(QColor text, double alpha) {
  text.setAlphaF(float(alpha));
  return QStringLiteral("color: %1;").arg(cssRgba(text));
}

void ToolPanelPane::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) restyle();
}

bool ToolPanelPane::event(QEvent* event) {
  // A switch of the look reaches the pane as the environment's event, not as a palette change.
  if (event->type() == ViewEnvironment::changedEventType()) restyle();
  return QWidget::event(event);
}

ToolPanel::ToolPanel(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  child_->setParent(this);
  setAttribute(Qt::WA_TranslucentBackground);
}

void ToolPanel::resizeEvent(QResizeEvent*) {
  child_->setGeometry(rect().adjusted(1, 1, -1, -1));
  QPainterPath clip;
  clip.addRoundedRect(QRectF(child_->rect()), 8, 8);
  child_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
}

void ToolPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double opacity = toolWindowEffectiveOpacity(this);
  const ToolWindowPalette palette = ToolWindowPalette::of(themeOf(this));
  p.setPen(QPen(panelColor(palette.panelBorder, opacity), 1));
  p.setBrush(panelColor(palette.panel, opacity));
  // Translucent over the window: drawn in bands, off Qt's paint threads.
  paintInBands(p, QRectF(rect()), [&] { p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9); });
}

ToolPanelIconButton::ToolPanelIconButton(AppIcon icon, std::function<void()> onPressed, QWidget* parent)
    : AnimatedIconButton({.icon = std::move(icon), .motion = AppIconMotion::pop, .width = 30, .height = 30, .iconSize = 16},
                         parent),
      onPressed_(std::move(onPressed)) {
  restyle();
}

void ToolPanelIconButton::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  restyle();
}

void ToolPanelIconButton::setButtonEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  restyle();
}

void ToolPanelIconButton::trigger() {
  if (enabled_ && onPressed_) onPressed_();
}

void ToolPanelIconButton::changeEvent(QEvent* event) {
  AnimatedIconButton::changeEvent(event);
  if (event->type() == QEvent::ParentChange) restyle();
}

bool ToolPanelIconButton::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType()) restyle();
  return AnimatedIconButton::event(event);
}

void ToolPanelIconButton::restyle() {
  AnimatedIconButtonParams next = params();
  const ToolWindowPalette palette = ToolWindowPalette::of(themeOf(this));
  next.color = !enabled_ ? QColor::fromRgba(palette.panelIconDisabled)
                         : selected_ ? QColor::fromRgba(controlsOf(this).accent) : QColor::fromRgba(palette.panelIcon);
  next.hoverColor = enabled_ ? std::optional<QColor>(QColor::fromRgba(palette.buttonHover)) : std::optional<QColor>(Qt::transparent);
  next.cursor = enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor;
  next.onPressed = [this] { trigger(); };
  setParams(std::move(next));
}

ToolPanelToolbar::ToolPanelToolbar(std::vector<QWidget*> leading, std::vector<QWidget*> trailing, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(8);
  for (QWidget* control : leading) row->addWidget(control);
  row->addStretch(1);
  for (QWidget* control : trailing) row->addWidget(control);
  setFixedHeight(46);
}

AppIcon ToolPanelIcons::crop() {
  return gridIcon([](QPainter& p) {
    p.drawPolyline(QPolygonF({{6, 2}, {6, 18}, {22, 18}}));
    p.drawPolyline(QPolygonF({{2, 6}, {18, 6}, {18, 22}}));
  });
}

AppIcon ToolPanelIcons::undo() {
  return gridIcon([](QPainter& p) {
    QPainterPath path({9, 14});
    path.lineTo(4, 9);
    path.lineTo(9, 4);
    p.drawPath(path);
    QPainterPath arc({4, 9});
    arc.lineTo(14, 9);
    arc.cubicTo(22, 9, 22, 20, 14, 20);
    arc.lineTo(8, 20);
    p.drawPath(arc);
  });
}

AppIcon ToolPanelIcons::sweep() {
  return gridIcon([](QPainter& p) {
    p.drawLine(QPointF(15, 3), QPointF(11, 11));
    QPainterPath brush({7, 11});
    brush.lineTo(16, 13);
    brush.lineTo(14, 21);
    brush.lineTo(3, 18);
    brush.closeSubpath();
    p.drawPath(brush);
    p.drawLine(QPointF(7, 15), QPointF(6, 19));
    p.drawLine(QPointF(11, 16), QPointF(10, 20));
  });
}

AppIcon ToolPanelIcons::translate() {
  return gridIcon([](QPainter& p) {
    p.drawLine(QPointF(3, 6), QPointF(13, 6));
    p.drawLine(QPointF(8, 3), QPointF(8, 6));
    p.drawLine(QPointF(5, 6), QPointF(10, 14));
    p.drawLine(QPointF(11, 6), QPointF(4, 15));
    p.drawPolyline(QPolygonF({{12, 21}, {16.5, 10}, {21, 21}}));
    p.drawLine(QPointF(13.6, 17), QPointF(19.4, 17));
  });
}

AppIcon ToolPanelIcons::chat() {
  return gridIcon([](QPainter& p) {
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(3, 4, 18, 13), 4, 4);
    p.drawPath(bubble);
    p.drawPolyline(QPolygonF({{8, 17}, {7, 21}, {12, 17}}));
  });
}

AppIcon ToolPanelIcons::swap() {
  return gridIcon([](QPainter& p) {
    p.drawLine(QPointF(4, 8), QPointF(20, 8));
    p.drawPolyline(QPolygonF({{16, 4}, {20, 8}, {16, 12}}));
    p.drawLine(QPointF(20, 16), QPointF(4, 16));
    p.drawPolyline(QPolygonF({{8, 12}, {4, 16}, {8, 20}}));
  });
}

}  // namespace app

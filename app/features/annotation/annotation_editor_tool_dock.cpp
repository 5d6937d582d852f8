#include "app/features/annotation/annotation_editor_tool_dock.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include "app/features/annotation/annotation_editor_icons.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

struct ToolEntry {
  std::optional<MarkType> tool;
  const char* label;
  double iconScale;
};

constexpr ToolEntry kTools[] = {
    {MarkType::rect, "矩形", 1.12},     {MarkType::ellipse, "圆形", 0.96}, {MarkType::arrow, "箭头", 1.14},
    {MarkType::polyline, "折线", 0.93}, {MarkType::pen, "画笔", 1.0},      {MarkType::text, "文字", 1.14},
    {MarkType::sticky, "便签", 1.05},   {MarkType::mask, "马赛克", 0.86},  {MarkType::blur, "模糊", 1.14}};

QColor panelColor(const QWidget* w) {
  QColor c = QColor::fromRgba(colorsOf(w).bg.surface);
  const ViewEnvironment* environment = ViewEnvironment::of(w);
  const double opacity = environment ? environment->toolWindowOpacity().value_or(1.0) : 1.0;
  c.setAlphaF(float(c.alphaF() * std::clamp(opacity, 0.0, 1.0)));
  return c;
}

}  // namespace

AnnotationToolButton::AnnotationToolButton(QString label, AppIcon icon, double iconScale, std::function<void()> onTap,
                                           QWidget* parent)
    : QWidget(parent), label_(std::move(label)), icon_(std::move(icon)), iconSize_(18 * iconScale), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("annotation-tool-") + label_);
  setAccessibleName(label_);
  setToolTip(label_);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(40);
}

void AnnotationToolButton::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  update();
}

QSize AnnotationToolButton::sizeHint() const {
  const QFontMetrics metrics(appFont(11));
  return {int(8 + iconSize_ + 8 + metrics.horizontalAdvance(label_) + 8), 40};
}

void AnnotationToolButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor content = highlighted_ ? QColor::fromRgba(0xFFF0F3F9) : QColor::fromRgba(colorsOf(this).text.body);
  if (highlighted_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF45494E));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  const QRectF iconBox(8, (height() - iconSize_) / 2, iconSize_, iconSize_);
  icon_.paint(p, iconBox, content);
  p.setPen(content);
  p.setFont(appFont(11));
  p.drawText(QRectF(iconBox.right() + 8, 0, width() - iconBox.right() - 8, height()), Qt::AlignVCenter | Qt::AlignLeft,
             label_);
}

void AnnotationToolButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

AnnotationEditorToolDock::AnnotationEditorToolDock(std::function<void(std::optional<MarkType>)> onTool,
                                                   std::function<void()> onSequence, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("annotation-tool-dock"));
  setFixedHeight(kHeight);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(4);
  layout->addStretch();
  auto add = [&](std::optional<MarkType> tool, const QString& label, AppIcon icon, double scale) {
    auto* button = new AnnotationToolButton(label, std::move(icon), scale, [onTool, tool] { onTool(tool); }, row);
    layout->addWidget(button);
    tools_.append({tool, button});
  };
  add(std::nullopt, QStringLiteral("选择"), AnnotationEditorIcons::tool(std::nullopt), 1.0);
  sequence_ = new AnnotationToolButton(QStringLiteral("序号"), AnnotationEditorIcons::numbers(), 1.0, onSequence, row);
  sequence_->setObjectName(QStringLiteral("annotation-sequence-button"));
  layout->addWidget(sequence_);
  for (const ToolEntry& entry : kTools)
    add(entry.tool, QString::fromUtf8(entry.label), AnnotationEditorIcons::tool(entry.tool), entry.iconScale);
  layout->addStretch();
  scroll->setWidget(row);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 1, 0, 0);
  outer->addWidget(scroll);
}

void AnnotationEditorToolDock::setState(std::optional<MarkType> activeTool, bool markSelected, bool sequenceOpen) {
  for (const auto& [tool, button] : tools_) button->setHighlighted(tool ? tool == activeTool : !activeTool && markSelected);
  sequence_->setHighlighted(sequenceOpen);
}

AnnotationToolButton* AnnotationEditorToolDock::button(const QString& label) const {
  if (label == sequence_->label()) return sequence_;
  for (const auto& [tool, button] : tools_)
    if (button->label() == label) return button;
  return nullptr;
}

void AnnotationEditorToolDock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), panelColor(this));
  p.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(colorsOf(this).border.hairline));
}

}  // namespace app

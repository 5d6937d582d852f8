#include "app/shared/widgets/annotation/annotation_style_dropdown.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/shared/widgets/annotation/annotation_chrome.h"
#include "app/shared/widgets/annotation/annotation_style_module.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/glass_backdrop.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr int kDropdownInset = 8;
constexpr int kOptionSpacing = 2;

}  // namespace

QRgb annotationContentColor(const QWidget* content, const std::function<QRgb()>& own) {
  if (own) return own();
  for (const QWidget* up = content->parentWidget(); up; up = up->parentWidget()) {
    if (const auto* option = qobject_cast<const AnnotationStyleOption*>(up)) return option->textColor();
    if (const auto* module = qobject_cast<const AnnotationStyleModule*>(up)) return module->labelColor();
  }
  return AnnotationChrome::of(content).text;
}

QColor annotationPanelColor(QRgb color, std::optional<double> backgroundOpacity) {
  QColor out = QColor::fromRgba(color);
  if (backgroundOpacity) {
    const double opacity = std::isfinite(*backgroundOpacity) ? std::clamp(*backgroundOpacity, 0.0, 1.0) : 1.0;
    out.setAlphaF(static_cast<float>(out.alphaF() * opacity));
  }
  return out;
}

AnnotationStyleDropdown::AnnotationStyleDropdown(double width, QList<QWidget*> options,
                                                 std::optional<double> backgroundOpacity, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), backgroundOpacity_(backgroundOpacity) {
  setFixedWidth(int(std::lround(width)));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(kDropdownInset, kDropdownInset, kDropdownInset, kDropdownInset);
  layout_->setSpacing(kOptionSpacing);
  for (QWidget* option : options_) layout_->addWidget(option);
  setHeightLimit(std::nullopt);
}

void AnnotationStyleDropdown::setHeightLimit(std::optional<double> limit) {
  heightLimit_ = limit;
  for (QWidget* option : options_) {
    option->setSizePolicy(QSizePolicy::Preferred, limit ? QSizePolicy::Ignored : QSizePolicy::Fixed);
    layout_->setStretchFactor(option, limit ? 1 : 0);
  }
  setFixedHeight(sizeHint().height());
}

int AnnotationStyleDropdown::naturalHeight() const {
  int natural = 2 * kDropdownInset + kOptionSpacing * int(std::max<qsizetype>(0, options_.size() - 1));
  for (QWidget* option : options_) natural += std::max(option->minimumHeight(), option->sizeHint().height());
  return natural;
}

QSize AnnotationStyleDropdown::sizeHint() const {
  const int natural = naturalHeight();
  return {width(), heightLimit_ ? std::min(natural, int(std::floor(*heightLimit_))) : natural};
}

void AnnotationStyleDropdown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  const AnnotationChrome chrome = AnnotationChrome::of(this);
  p.fillPath(path, annotationPanelColor(chrome.dropdown, backgroundOpacity_));
  p.setPen(QPen(QColor::fromRgba(chrome.dropdownBorder), 1));
  p.drawPath(path);
}

AnnotationStyleOption::AnnotationStyleOption(std::function<void()> onTap, QWidget* content, bool selected,
                                             double height, AnnotationOptionAlignment alignment, QWidget* parent)
    : AnnotationPressable(std::move(onTap), parent), content_(content), selected_(selected) {
  setFixedHeight(int(std::lround(height)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(0);
  if (alignment == AnnotationOptionAlignment::center) row->addStretch();
  row->addWidget(content_, 0, Qt::AlignVCenter);
  row->addStretch();
  // The content ignores the pointer, so presses reach the row; only its own buttons keep theirs.
  content_->setParent(this);
}

AnnotationStyleOption* AnnotationStyleOption::text(const QString& label, bool selected, std::function<void()> onTap,
                                                   double height, double fontSize, AnnotationOptionAlignment alignment) {
  // The label takes its colour from the row it sits in.
  return new AnnotationStyleOption(std::move(onTap), new AnnotationText(label, fontSize, {}), selected, height,
                                   alignment);
}

QRgb AnnotationStyleOption::textColor() const {
  return selected_ ? chromeOf(this).accent : AnnotationChrome::of(this).text;
}

AnnotationText::AnnotationText(QString text, double fontSize, std::function<QRgb()> color, QWidget* parent,
                               std::optional<int> maxWidth)
    : QWidget(parent), text_(std::move(text)), fontSize_(fontSize), color_(std::move(color)), maxWidth_(maxWidth) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(sizeHint());
}

QSize AnnotationText::sizeHint() const {
  const QFontMetricsF metrics(appFont(fontSize_));
  int width = int(std::ceil(metrics.horizontalAdvance(text_)));
  if (maxWidth_) width = std::min(width, *maxWidth_);
  return {std::max(1, width), int(std::ceil(fontSize_ * 1.0)) + 4};
}

void AnnotationText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(appFont(fontSize_));
  p.setPen(QColor::fromRgba(annotationContentColor(this, color_)));
  const QString shown = p.fontMetrics().elidedText(text_, Qt::ElideRight, width());
  p.drawText(rect(), Qt::AlignCenter, shown);
}

AnnotationStyleDivider::AnnotationStyleDivider(QWidget* parent) : QWidget(parent) {
  setFixedSize(25, 46);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AnnotationStyleDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRectF(12, 8, 1, 30), QColor::fromRgba(AnnotationChrome::of(this).divider));
}

AnnotationParameterCard::AnnotationParameterCard(QWidget* child, std::optional<double> backgroundOpacity,
                                                 QWidget* parent)
    : QWidget(parent),
      child_(child),
      backgroundOpacity_(backgroundOpacity),
      backdrop_(new GlassBackdropCache(this, kBlurSigma)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kInset, kInset, kInset, kInset);
  layout->addWidget(child_);
  child_->setFixedHeight(kContentHeight);
  setFixedHeight(kContentHeight + 2 * kInset);
}

QColor AnnotationParameterCard::background() const {
  const QRgb card = AnnotationChrome::of(this).card;
  if (!backgroundOpacity_) {
    QColor color = QColor::fromRgba(card);
    color.setAlphaF(0.98f);
    return color;
  }
  return annotationPanelColor(card, backgroundOpacity_);
}

void AnnotationParameterCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  backdrop_->paint(p, path);
  p.fillPath(path, background());
  p.setPen(QPen(QColor::fromRgba(AnnotationChrome::of(this).cardBorder), 1));
  p.drawPath(path);
}

}  // namespace app

#include "app/shared/color_value_card/color_value_card.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

#include <cmath>

#include "app/core/annotation/color_sample.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/animated_icon_button.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/image_number_badge.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

constexpr int kPadding = 8;
constexpr int kSwatchHeight = 70;
constexpr int kRowsGap = 8;
constexpr double kLuminanceThreshold = 0.179;

double channelLuminance(int c) {
  const double v = c / 255.0;
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double relativeLuminance(QRgb c) {
  return 0.2126 * channelLuminance(qRed(c)) + 0.7152 * channelLuminance(qGreen(c)) + 0.0722 * channelLuminance(qBlue(c));
}

// One copy row: the format name, two blanks and the value, cut with an ellipsis.
class CopyRow : public QWidget {
 public:
  CopyRow(bool primary, QWidget* parent) : QWidget(parent), primary_(primary) {
    setFixedHeight(primary ? 11 : 10);
  }
  void set(QString text, QString value, std::function<void(const QString&)> onCopy) {
    text_ = std::move(text);
    value_ = std::move(value);
    setProperty("text", text_);
    setAccessibleName(text_);
    onCopy_ = std::move(onCopy);
    setCursor(onCopy_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFont font = appFont(primary_ ? 9 : 8, primary_ ? 700 : 400);
    p.setFont(font);
    const ToolWindowPalette palette = ToolWindowPalette::of(themeOf(this));
    p.setPen(QColor::fromRgba(primary_ ? palette.panelText : palette.panelTextMuted));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(text_, Qt::ElideRight, width()));
  }
  // A tap copies; a press that turns into a drag of the card does not.
  void mousePressEvent(QMouseEvent* event) override { pressed_ = event->button() == Qt::LeftButton; }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const bool tap = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (tap && onCopy_) onCopy_(value_);
  }

 private:
  bool pressed_ = false;
  bool primary_;
  QString text_;
  QString value_;
  std::function<void(const QString&)> onCopy_;
};

// A 24 x 24 chevron button of the page strip; inactive buttons are dimmed and ignore clicks.
class PageButton : public QWidget {
 public:
  PageButton(AppGlyph glyph, QString tooltip, std::function<void()> onPressed, QWidget* parent)
      : QWidget(parent), glyph_(glyph), onPressed_(std::move(onPressed)) {
    setFixedSize(24, 24);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
  }
  void setActive(bool active) {
    active_ = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
  bool active() const { return active_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintGlyph(p, glyph_, QRectF(3, 3, 18, 18), active_ ? QColor(255, 255, 255) : QColor(255, 255, 255, 77));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (active_ && event->button() == Qt::LeftButton) onPressed_();
  }

 private:
  AppGlyph glyph_;
  std::function<void()> onPressed_;
  bool active_ = false;
};

}  // namespace

// The swatch strip: one page per colour, dragged sideways while the card is interactive.
class ColorSwatchPager : public QWidget {
 public:
  explicit ColorSwatchPager(ColorValueCard* card) : QWidget(card), card_(card) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 7, 7);
    p.setClipPath(clip);
    const ColorValueCardParams& params = card_->params_;
    for (int i = 0; i < params.colors.size(); ++i) {
      const QRectF page(QPointF((i - card_->offset_) * width(), 0), QSizeF(size()));
      if (!page.intersects(QRectF(rect()))) continue;
      const QRgb color = params.colors[i];
      const bool matched = params.matchedColors.contains(color);
      const double border = matched ? 2 : 1;
      p.setPen(QPen(ColorValueCard::swatchBorderColor(color), border));
      p.setBrush(QColor::fromRgba(color));
      p.drawRoundedRect(page.adjusted(border / 2, border / 2, -border / 2, -border / 2), 7, 7);
      if (matched) {
        const QFont font = appFont(9);
        const QString tag = QStringLiteral("匹配");
        const QSizeF text = QFontMetricsF(font).size(0, tag);
        const QRectF box(page.right() - 4 - text.width() - 8, page.top() + 4, text.width() + 8, text.height() + 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 138));
        p.drawRect(box);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, tag);
      }
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (!card_->params_.interactive || card_->params_.colors.size() < 2) return;
    dragStart_ = event->position().x();
    dragOffset_ = card_->offset_;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragStart_ || width() <= 0) return;
    const double last = card_->params_.colors.size() - 1;
    card_->setPagerOffset(std::clamp(dragOffset_ - (event->position().x() - *dragStart_) / width(), 0.0, last));
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (!dragStart_) return;
    dragStart_.reset();
    card_->animateToPage(int(std::lround(card_->offset_)));
  }

 private:
  ColorValueCard* card_;
  std::optional<double> dragStart_;
  double dragOffset_ = 0;
};

QColor ColorValueCard::swatchBorderColor(QRgb color) {
  return relativeLuminance(color) > kLuminanceThreshold ? QColor(0, 0, 0, 97) : QColor(255, 255, 255, 97);
}

ColorValueCard::ColorValueCard(ColorValueCardParams params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setFixedHeight(kHeight);
  setAttribute(Qt::WA_Hover);
  swatches_ = new ColorSwatchPager(this);
  pageStrip_ = new QWidget(swatches_);
  pageStrip_->setAttribute(Qt::WA_StyledBackground);
  pageStrip_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 138); border-radius: 4px;"));
  previous_ = new PageButton(AppGlyph::chevronLeft, QStringLiteral("上一个颜色"), [this] { animateToPage(index_ - 1); }, pageStrip_);
  next_ = new PageButton(AppGlyph::chevronRight, QStringLiteral("下一个颜色"), [this] { animateToPage(index_ + 1); }, pageStrip_);
  previous_->move(0, 0);
  next_->move(24, 0);
  pageStrip_->setFixedSize(48, 24);
  badge_ = new ImageNumberBadge(1, swatches_);
  deleteBox_ = new QWidget(swatches_);
  deleteBox_->setAttribute(Qt::WA_StyledBackground);
  deleteBox_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 179); border-radius: 6px;"));
  deleteBox_->setFixedSize(24, 24);
  auto* fade = new QGraphicsOpacityEffect(deleteBox_);
  fade->setOpacity(0);
  deleteBox_->setGraphicsEffect(fade);
  deleteFade_ = new QVariantAnimation(this);
  deleteFade_->setDuration(120);
  connect(deleteFade_, &QVariantAnimation::valueChanged, fade, [fade](const QVariant& v) { fade->setOpacity(v.toDouble()); });
  pageAnimation_ = new QVariantAnimation(this);
  pageAnimation_->setDuration(180);
  pageAnimation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(pageAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPagerOffset(v.toDouble()); });
  for (int i = 0; i < 5; ++i) rows_.append(new CopyRow(i == 0, this));
  index_ = clampedInitialIndex();
  offset_ = index_;
  build();
}

int ColorValueCard::clampedInitialIndex() const {
  return std::clamp(params_.initialIndex, 0, std::max(0, int(params_.colors.size()) - 1));
}

void ColorValueCard::setParams(ColorValueCardParams params) {
  const bool reset = params.id != params_.id || params.initialIndex != params_.initialIndex || index_ >= params.colors.size();
  params_ = std::move(params);
  if (reset) {
    pageAnimation_->stop();
    index_ = clampedInitialIndex();
    offset_ = index_;
  }
  build();
}

void ColorValueCard::build() {
  setObjectName(QStringLiteral("color-card-") + params_.id);
  swatches_->setObjectName(params_.swatchAreaKey);
  previous_->setObjectName(QStringLiteral("color-page-%1-上一个颜色").arg(params_.id));
  next_->setObjectName(QStringLiteral("color-page-%1-下一个颜色").arg(params_.id));
  badge_->setObjectName(QStringLiteral("color-index-") + params_.id);
  deleteBox_->setObjectName(QStringLiteral("color-card-delete-") + params_.id);
  if (params_.onDelete && !deleteButton_) {
    AnimatedIconButtonParams button;
    button.icon = AppGlyph::close;
    button.tooltip = QStringLiteral("删除色卡");
    button.motion = AppIconMotion::close;
    button.width = button.height = 24;
    button.iconSize = 15;
    button.color = QColor(Qt::white);
    button.hoverColor = QColor(255, 255, 255, 31);
    button.borderRadius = 6;
    button.onPressed = [this] {
      if (hovered_ && params_.onDelete) params_.onDelete();
    };
    deleteButton_ = new AnimatedIconButton(std::move(button), deleteBox_);
  }
  if (deleteButton_) deleteButton_->setObjectName(QStringLiteral("color-card-delete-button-") + params_.id);
  deleteBox_->setVisible(bool(params_.onDelete));
  updateChrome();
  updateRows();
  layoutChildren();
  update();
}

void ColorValueCard::updateChrome() {
  const int count = int(params_.colors.size());
  pageStrip_->setVisible(count > 1);
  static_cast<PageButton*>(previous_)->setActive(params_.interactive && index_ > 0);
  static_cast<PageButton*>(next_)->setActive(params_.interactive && index_ < count - 1);
  badge_->setVisible(count > 1 || params_.displayNumber);
  badge_->setNumber(params_.displayNumber.value_or(index_ + 1));
  if (deleteButton_) deleteButton_->setAttribute(Qt::WA_TransparentForMouseEvents, !hovered_);
}

void ColorValueCard::updateRows() {
  if (params_.colors.isEmpty()) return;
  const ColorSample::Formats formats = ColorSample::formatsFor(params_.colors[index_]);
  for (int i = 0; i < rows_.size() && i < formats.size(); ++i) {
    const auto& [name, value] = formats[i];
    auto* row = static_cast<CopyRow*>(rows_[i]);
    row->setObjectName(QStringLiteral("color-copy-%1-%2").arg(params_.id, name));
    std::function<void(const QString&)> copy;
    if (params_.interactive && params_.onCopy) copy = params_.onCopy;
    row->set(name + QStringLiteral("  ") + value, value, std::move(copy));
  }
}

void ColorValueCard::setPagerOffset(double offset) {
  offset_ = offset;
  const int page = std::clamp(int(std::lround(offset)), 0, std::max(0, int(params_.colors.size()) - 1));
  if (page != index_) {
    index_ = page;
    updateChrome();
    updateRows();
  }
  swatches_->update();
}

void ColorValueCard::animateToPage(int index) {
  if (params_.colors.isEmpty()) return;
  const int target = std::clamp(index, 0, int(params_.colors.size()) - 1);
  pageAnimation_->stop();
  pageAnimation_->setStartValue(offset_);
  pageAnimation_->setEndValue(double(target));
  pageAnimation_->start();
}

void ColorValueCard::layoutChildren() {
  const int inner = width() - 2 * kPadding;
  swatches_->setGeometry(kPadding, kPadding, inner, kSwatchHeight);
  pageStrip_->move(inner - 4 - pageStrip_->width(), kSwatchHeight - 4 - pageStrip_->height());
  deleteBox_->move(inner - 6 - deleteBox_->width(), 6);
  int y = kPadding + kSwatchHeight + kRowsGap;
  for (QWidget* row : rows_) {
    row->setGeometry(kPadding, y, inner, row->height());
    y += row->height();
  }
}

void ColorValueCard::resizeEvent(QResizeEvent*) { layoutChildren(); }

void ColorValueCard::enterEvent(QEnterEvent*) {
  hovered_ = true;
  deleteFade_->stop();
  deleteFade_->setStartValue(static_cast<QGraphicsOpacityEffect*>(deleteBox_->graphicsEffect())->opacity());
  deleteFade_->setEndValue(1.0);
  deleteFade_->start();
  updateChrome();
}

void ColorValueCard::leaveEvent(QEvent*) {
  hovered_ = false;
  deleteFade_->stop();
  deleteFade_->setStartValue(static_cast<QGraphicsOpacityEffect*>(deleteBox_->graphicsEffect())->opacity());
  deleteFade_->setEndValue(0.0);
  deleteFade_->start();
  updateChrome();
}

void ColorValueCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ToolWindowPalette palette = ToolWindowPalette::of(themeOf(this));
  p.setPen(QPen(QColor::fromRgba(palette.panelBorder), 1));
  p.setBrush(toolWindowBackgroundWithOpacity(QColor::fromRgba(palette.panel), toolWindowEffectiveOpacity(this)));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
}

}  // namespace app

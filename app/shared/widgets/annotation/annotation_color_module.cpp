#include "app/shared/widgets/annotation/annotation_color_module.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "app/core/annotation/annotation_color_store.h"
#include "app/shared/widgets/annotation/annotation_chrome.h"
#include "app/shared/widgets/annotation/annotation_style_dropdown.h"
#include "app/shared/widgets/annotation/annotation_style_module.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/empty_state_view.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/wrap_layout.h"

namespace app {
namespace {

constexpr int kDotSpacing = 8;
constexpr int kMaxGroupWidth = 640;
constexpr int kHistoryEntry = 24;
constexpr int kHistorySpacing = 12;

QString hexOf(QRgb color) {
  return QStringLiteral("#%1").arg(color & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// Gap 12, a line 1 x 30 in white at 20 %, gap 12; among the dots their own spacing is part of the gap.
class ColorDivider : public QWidget {
 public:
  explicit ColorDivider(int spacingAround, QWidget* parent = nullptr) : QWidget(parent), side_(12 - spacingAround) {
    setFixedSize(2 * side_ + 1, 30);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRectF(side_, 0, 1, 30), QColor::fromRgba(AnnotationChrome::of(this).divider)); }

 private:
  int side_;
};

void paintEyedropper(QPainter& p, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double s = box.width() / 16.0;
  p.translate(box.topLeft());
  p.scale(s, s);
  QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.drawLine(QPointF(2.5, 13.5), QPointF(9.5, 6.5));
  p.drawLine(QPointF(2.5, 13.5), QPointF(2.5, 11.5));
  p.setBrush(color);
  p.drawRoundedRect(QRectF(9, 2, 5, 5), 2.5, 2.5);
  p.drawLine(QPointF(7.5, 4.5), QPointF(11.5, 8.5));
  p.restore();
}

void paintPalette(QPainter& p, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double s = box.width() / 16.0;
  p.translate(box.topLeft());
  p.scale(s, s);
  p.setPen(QPen(color, 1.4));
  p.setBrush(Qt::NoBrush);
  QPainterPath body;
  body.moveTo(8, 1.8);
  body.cubicTo(3.5, 1.8, 1.8, 5.2, 1.8, 8);
  body.cubicTo(1.8, 11.6, 4.6, 14.2, 8, 14.2);
  body.cubicTo(9.4, 14.2, 9.6, 12.8, 9, 12);
  body.cubicTo(8.3, 11, 9, 9.8, 10.2, 9.8);
  body.lineTo(11.6, 9.8);
  body.cubicTo(13.2, 9.8, 14.2, 8.6, 14.2, 7.2);
  body.cubicTo(14.2, 4.2, 11.4, 1.8, 8, 1.8);
  p.drawPath(body);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  for (QPointF dot : {QPointF(5, 7), QPointF(7.5, 4.6), QPointF(10.6, 5.4)}) p.drawEllipse(dot, 1.1, 1.1);
  p.restore();
}

// A box that a left click inside calls `onTap` on (none: inert) and that repaints as the pointer
// comes and goes.
class TapTarget : public QWidget {
 public:
  TapTarget(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {}

 protected:
  bool tappable() const { return bool(onTap_); }
  bool hovered() const { return hovered_; }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }
  void enterEvent(QEnterEvent*) override {
    hovered_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    update();
  }

 private:
  std::function<void()> onTap_;
  bool hovered_ = false;
};

// The full-screen pick button: an eyedropper 16 in a 22 x 22 box.
class PickButton : public TapTarget {
 public:
  PickButton(std::function<void()> onPick, QWidget* parent) : TapTarget(std::move(onPick), parent) {
    setFixedSize(22 + 16, 22 + 16);
    setAccessibleName(QStringLiteral("全屏吸色"));
    setCursor(tappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  bool isActive() const { return tappable(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRectF box(8, 8, 22, 22);
    if (hovered() && tappable()) {
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath path;
      path.addRoundedRect(box, 4, 4);
      p.fillPath(path, QColor::fromRgba(AnnotationChrome::of(this).hover));
    }
    paintEyedropper(p, QRectF(box.center() - QPointF(8, 8), QSizeF(16, 16)),
                    QColor::fromRgba(tappable() ? AnnotationChrome::of(this).text : AnnotationChrome::of(this).textDisabled));
  }
};

// A palette icon whose colour follows the module around it (or stays inactive).
class PaletteIcon : public QWidget {
 public:
  PaletteIcon(bool enabled, QWidget* parent = nullptr) : QWidget(parent), enabled_(enabled) {
    setFixedSize(16, 16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const AnnotationChrome chrome = AnnotationChrome::of(this);
    QRgb color = chrome.textDisabled;
    if (enabled_) {
      const auto* module = qobject_cast<const AnnotationStyleModule*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
      color = module && module->isOpen() ? chromeOf(this).accent : chrome.text;
    }
    paintPalette(p, QRectF(rect()), QColor::fromRgba(color));
  }

 private:
  bool enabled_;
};

// One entry of the history row: the sample's dot in a 24 x 24 box with a circular highlight.
class HistoryEntry : public TapTarget {
 public:
  HistoryEntry(const ColorSample& sample, std::function<void()> onTap, QWidget* parent = nullptr)
      : TapTarget(onTap, parent) {
    setFixedSize(kHistoryEntry, kHistoryEntry);
    setAccessibleName(QStringLiteral("选择颜色 ") + hexOf(sample.argb));
    auto* dot = new AnnotationColorDot(sample.argb, false, true, std::move(onTap), {}, this);
    dot->move((kHistoryEntry - dot->width()) / 2, (kHistoryEntry - dot->height()) / 2);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!hovered()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AnnotationChrome::of(this).hover));
    p.drawEllipse(QRectF(rect()));
  }
};

double linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double annotationRelativeLuminance(QRgb color) {
  return 0.2126 * linear(qRed(color)) + 0.7152 * linear(qGreen(color)) + 0.0722 * linear(qBlue(color));
}

AnnotationColorDotLook annotationColorDotLook(QRgb color, bool selected, bool enabled) {
  AnnotationColorDotLook look;
  if (enabled) {
    look.fill = color;
  } else {
    const int grey = std::clamp(int(std::lround(255 * annotationRelativeLuminance(color))), 80, 170);
    look.fill = qRgb(grey, grey, grey);
  }
  const double luminance = annotationRelativeLuminance(look.fill);
  const bool light = luminance > 0.85;
  const bool dark = luminance < 0.08;
  if (light) look.ring = 0xFF9CA3AF;
  else if (selected) look.ring = 0xFFFFFFFF;
  else if (dark) look.ring = 0x66FFFFFF;
  look.ringWidth = selected ? 2 : (light || dark ? 1 : 0);
  look.halo = selected;
  return look;
}

double annotationColorHistoryWidth(qsizetype samples) {
  if (samples == 0) return 112;
  const qsizetype m = std::min<qsizetype>(samples, 6);
  return double(24 * m + 12 * (m - 1) + 16);
}

AnnotationColorDot::AnnotationColorDot(QRgb color, bool selected, bool enabled, std::function<void()> onTap,
                                       std::function<void()> onLongPress, QWidget* parent)
    : QWidget(parent), color_(color), selected_(selected), enabled_(enabled), onTap_(std::move(onTap)),
      onLongPress_(std::move(onLongPress)) {
  // Room for the halo around the circle.
  setFixedSize(kDiameter + 2, kDiameter + 2);
  setAccessibleName(QStringLiteral("颜色 ") + hexOf(color));
  if (enabled_) setCursor(Qt::PointingHandCursor);
  pressTimer_.setSingleShot(true);
  pressTimer_.setInterval(kLongPressMs);
  connect(&pressTimer_, &QTimer::timeout, this, [this] {
    longPressed_ = true;
    longPress();
  });
}

void AnnotationColorDot::tap() {
  if (enabled_ && onTap_) onTap_();
}

void AnnotationColorDot::longPress() {
  if (enabled_ && onLongPress_) onLongPress_();
}

void AnnotationColorDot::paintEvent(QPaintEvent*) {
  const AnnotationColorDotLook l = look();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF circle((width() - kDiameter) / 2.0, (height() - kDiameter) / 2.0, kDiameter, kDiameter);
  if (l.halo) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xA6000000));
    p.drawEllipse(circle.adjusted(-1, -1, 1, 1));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(l.fill));
  p.drawEllipse(circle);
  if (l.ringWidth > 0) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgba(l.ring), l.ringWidth));
    p.drawEllipse(circle.adjusted(l.ringWidth / 2, l.ringWidth / 2, -l.ringWidth / 2, -l.ringWidth / 2));
  }
}

void AnnotationColorDot::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !enabled_) return;
  longPressed_ = false;
  if (onLongPress_) pressTimer_.start();
}

void AnnotationColorDot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressTimer_.stop();
  if (!longPressed_ && rect().contains(event->position().toPoint())) tap();
  longPressed_ = false;
}

AnnotationColorModule::AnnotationColorModule(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  dots_ = new QWidget(this);
  auto* dotsRow = new WrapLayout(kDotSpacing, kDotSpacing, dots_);
  dotsRow->setContentsMargins(0, 0, 0, 0);
  row->addWidget(dots_, 0, Qt::AlignVCenter);
  row->addWidget(new ColorDivider(0, this), 0, Qt::AlignVCenter);
  pickButton_ = nullptr;
  history_ = new AnnotationStyleModule(QString::fromUtf8(kHistoryModuleId), this);
}

void AnnotationColorModule::setInputs(AnnotationColorModuleInputs inputs) {
  in_ = std::move(inputs);
  rebuildDots();
  auto* row = static_cast<QHBoxLayout*>(layout());
  if (pickButton_) {
    pickButton_->hide();
    pickButton_->deleteLater();
  }
  pickButton_ = new PickButton(in_.enabled ? in_.onPick : std::function<void()>(), this);
  // Pick button, a gap of 12 (the button's own 8 inset and 4), then the history module.
  while (row->count() > 2) delete row->takeAt(2);
  row->addWidget(pickButton_, 0, Qt::AlignVCenter);
  row->addSpacing(4);
  row->addWidget(history_, 0, Qt::AlignVCenter);
  // Shown now, so that the bar measures them in this rebuild.
  pickButton_->show();
  history_->show();

  AnnotationStyleModuleConfig config;
  config.isOpen = in_.historyOpen;
  config.onTap = [this] { toggleHistory(); };
  config.label = new PaletteIcon(in_.enabled);
  config.height = 30;
  QList<QWidget*> entries;
  if (in_.colorHistory.isEmpty()) {
    QWidget* empty = in_.backgroundOpacity ? static_cast<QWidget*>(new ToolWindowEmptyState(56))
                                           : static_cast<QWidget*>(new EmptyStateView(56));
    empty->setFixedHeight(72);
    entries.append(empty);
  } else {
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kHistorySpacing);
    for (const ColorSample& sample : in_.colorHistory) {
      line->addWidget(new HistoryEntry(sample, [select = in_.onHistorySelected, close = in_.onActiveModuleChanged, sample] {
        if (select) select(sample);
        if (close) close(std::nullopt);
      }));
    }
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // a tap on an entry leaves the keyboard where it was
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFixedHeight(kHistoryEntry);
    entries.append(scroll);
  }
  config.dropdown =
      new AnnotationStyleDropdown(annotationColorHistoryWidth(in_.colorHistory.size()), entries, in_.backgroundOpacity);
  history_->setConfig(std::move(config));
}

void AnnotationColorModule::toggleHistory() {
  // Copies: each call may rebuild this module with new inputs.
  const AnnotationColorModuleInputs in = in_;
  if (!in.enabled) return;
  if (!in.historyOpen) {
    if (in.onActiveModuleChanged) in.onActiveModuleChanged(QString::fromUtf8(kHistoryModuleId));
    if (in.onLoadColorHistory) in.onLoadColorHistory();
  } else if (in.onActiveModuleChanged) {
    in.onActiveModuleChanged(std::nullopt);
  }
}

void AnnotationColorModule::rebuildDots() {
  auto* dotsRow = static_cast<WrapLayout*>(dots_->layout());
  // Later: the dot being tapped may be the caller.
  while (QLayoutItem* item = dotsRow->takeAt(0)) {
    item->widget()->hide();
    item->widget()->deleteLater();
    delete item;
  }
  defaultDots_.clear();
  customDots_.clear();
  customDivider_ = nullptr;
  const auto makeDot = [this](QRgb color, bool custom) {
    const bool selected = in_.enabled && in_.selectedColorEnabled && in_.selectedColor && *in_.selectedColor == color;
    std::function<void()> onLongPress;
    if (custom && in_.enabled && in_.onDeleteCustomColor)
      onLongPress = [remove = in_.onDeleteCustomColor, color] { remove(color); };
    auto* dot = new AnnotationColorDot(color, selected, in_.enabled,
                                       [select = in_.onColorSelected, color] {
                                         if (select) select(color);
                                       },
                                       std::move(onLongPress), dots_);
    // As tall as the dividers between them, so a line of dots stays centred on theirs.
    dot->setFixedHeight(30);
    return dot;
  };
  const auto add = [dotsRow](QWidget* widget) {
    dotsRow->addWidget(widget);
    widget->show();
  };
  add(new ColorDivider(kDotSpacing, dots_));
  for (QRgb color : AnnotationColorPalette::colors()) {
    defaultDots_.append(makeDot(color, false));
    add(defaultDots_.last());
  }
  const QList<QRgb> custom = AnnotationColorPalette::customOnly(in_.customColors).mid(0, kMaxCustomShown);
  if (!custom.isEmpty()) {
    customDivider_ = new ColorDivider(kDotSpacing, dots_);
    add(customDivider_);
  }
  for (QRgb color : custom) {
    customDots_.append(makeDot(color, true));
    add(customDots_.last());
  }
  // At most 640 wide, wrapping onto further lines beyond.
  const int width = std::min(kMaxGroupWidth, dotsRow->sizeHint().width());
  dots_->setFixedSize(width, dotsRow->heightForWidth(width));
}

}  // namespace app

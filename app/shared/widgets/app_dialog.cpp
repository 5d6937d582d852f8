#include "app/shared/widgets/app_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "app/shared/widgets/banded_paint.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/focus_ring.h"

namespace app {
namespace {

QColor rgba(QRgb value) { return QColor::fromRgba(value); }

// The header's close button: 32 x 32, radius 8, bg.subtle while hovered, no press highlight.
class DialogCloseButton : public QWidget {
 public:
  DialogCloseButton(std::function<void()> onClick, QWidget* parent) : QWidget(parent), onClick_(std::move(onClick)) {
    setFixedSize(32, 32);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("关闭"));
  }
  bool hovered() const { return hovered_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorsScheme& colors = colorsOf(this);
    if (hovered_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(rgba(colors.bg.subtle));
      painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    paintGlyph(painter, AppGlyph::close, QRectF(6, 6, 20, 20), rgba(colors.icon.normal));
    paintFocusRing(painter, this, QRectF(rect()), 8);
  }
  void enterEvent(QEnterEvent*) override {
    hovered_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    update();
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onClick_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space) onClick_();
    else QWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> onClick_;
  bool hovered_ = false;
};

// The body's scroll view: no visible bar, as tall as its content wants at a width.
class BodyScrollArea : public QScrollArea {
 public:
  explicit BodyScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setWidget(content);
    content->installEventFilter(this);
    content->setAutoFillBackground(false);  // setWidget turns it on; the card shows through
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  QSize sizeHint() const override {
    const QSize hint = widget()->sizeHint();
    return {hint.width(), heightForWidth(hint.width())};
  }
  QSize minimumSizeHint() const override { return {0, 0}; }
  bool hasHeightForWidth() const override { return true; }
  // A row shown or hidden in the content (an error banner) changes the height it wants: the
  // dialog is laid out again, so it grows with it instead of cutting off its last rows.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
  int heightForWidth(int width) const override {
    QWidget* w = widget();
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
  }
};

}  // namespace

AppDialog::AppDialog(AppDialogParams params, QWidget* content, QWidget* actions, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), content_(content), actions_(actions) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(params_.title);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  const int pad = int(std::lround(params_.padding));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(pad, std::max(0, pad - 8), pad, pad);
  column->setSpacing(0);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(0);
  title_ = new QLabel(params_.title, this);
  title_->setObjectName(QStringLiteral("app-dialog-title"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(!params_.titleMaxLines);
  title_->setFont(appFont(17, 700));
  title_->setTextInteractionFlags(Qt::NoTextInteraction);
  if (params_.titleMaxLines) title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  if (params_.showCloseButton) {
    titleRow->addSpacing(32);
    titleRow->addWidget(title_, 1, Qt::AlignVCenter);
    closeButton_ = new DialogCloseButton(
        [this] {
          if (params_.onClose) params_.onClose();
          else AppModalRoute::closeWith(this);
        },
        this);
    titleRow->addWidget(closeButton_, 0, Qt::AlignVCenter);
  } else {
    titleRow->addWidget(title_, 1);
  }
  column->addLayout(titleRow);

  if (params_.showHeaderDivider) {
    column->addSpacing(12);
    divider_ = new QWidget(this);
    divider_->setObjectName(QStringLiteral("app-dialog-divider"));
    divider_->setFixedHeight(1);
    column->addWidget(divider_);
  }
  column->addSpacing(int(std::lround(params_.headerGap)));

  content_->setParent(this);
  body_ = params_.scrollable ? static_cast<QWidget*>(new BodyScrollArea(content_, this)) : content_;
  if (params_.height) {
    // The body fills what the header and actions leave, even when it could not grow itself.
    auto* fill = new QWidget(this);
    auto* fillLayout = new QVBoxLayout(fill);
    fillLayout->setContentsMargins(0, 0, 0, 0);
    fillLayout->addWidget(body_, 1);
    fillLayout->addStretch(0);
    fill->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    fill->setMinimumHeight(0);
    column->addWidget(fill, 1);
  } else {
    column->addWidget(body_);
  }

  actionsSlot_ = new QWidget(this);
  auto* slot = new QVBoxLayout(actionsSlot_);
  slot->setContentsMargins(0, 16, 0, 0);
  column->addWidget(actionsSlot_);
  QWidget* initial = actions_;
  actions_ = nullptr;
  setActions(initial);
  applyTheme();
}

void AppDialog::setActions(QWidget* actions) {
  if (actions_ && actions_ != actions) actions_->deleteLater();
  actions_ = actions;
  if (actions_) actionsSlot_->layout()->addWidget(actions_);
  actionsSlot_->setVisible(actions_ != nullptr);
}

QRect AppDialog::bodyGeometry() const { return body_->geometry(); }

QSize AppDialog::sizeHint() const {
  const int w = int(std::lround(params_.width));
  if (params_.height) return {w, int(std::lround(*params_.height))};
  return {w, heightForWidth(w)};
}

int AppDialog::heightForWidth(int width) const {
  if (params_.height) return int(std::lround(*params_.height));
  return layout()->totalHeightForWidth(width);
}

AppModalOptions AppDialog::modalOptions() const {
  AppModalOptions options;
  options.insets = params_.insetPadding;
  options.shadow = BoxShadow{QColor::fromRgba(0x1A000000), QPointF(0, 8), 32, kCornerRadius};
  return options;
}

void AppDialog::applyTheme() {
  const AppColorsScheme& colors = colorsOf(this);
  QPalette palette = title_->palette();
  palette.setColor(QPalette::WindowText, rgba(colors.text.primary));
  title_->setPalette(palette);
  if (divider_) {
    divider_->setAutoFillBackground(true);
    QPalette dp = divider_->palette();
    dp.setColor(QPalette::Window, rgba(colors.divider.soft));
    divider_->setPalette(dp);
  }
  elideTitle();
}

void AppDialog::setTitle(QString title) {
  params_.title = std::move(title);
  if (params_.titleMaxLines) elideTitle();
  else title_->setText(params_.title);
}

void AppDialog::elideTitle() {
  if (!params_.titleMaxLines) return;
  // Cut to the allowed lines with TextBlock's rules, then show the result as plain lines.
  TextBlock measure(params_.title, title_->font(), {});
  measure.setMaxLines(*params_.titleMaxLines);
  const int w = std::max(1, title_->width());
  title_->setText(measure.linesForWidth(w).join('\n'));
  title_->setToolTip(measure.isElided(w) ? params_.title : QString());
}

bool AppDialog::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType() || event->type() == QEvent::ParentChange) applyTheme();
  if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
    const bool result = QWidget::event(event);
    elideTitle();
    return result;
  }
  return QWidget::event(event);
}

void AppDialog::paintEvent(QPaintEvent*) {
  const QRgb color = colorsOf(this).bg.card;
  const qreal dpr = devicePixelRatioF();
  if (card_.size() != size() * dpr || card_.devicePixelRatio() != dpr || cardColor_ != color) {
    card_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    card_.setDevicePixelRatio(dpr);
    card_.fill(Qt::transparent);
    cardColor_ = color;
    QPainter painter(&card_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(rgba(color));
    paintInBands(painter, QRectF(rect()), [&] { painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius); });
  }
  QPainter painter(this);
  paintInBands(painter, QRectF(rect()), [&] { painter.drawImage(QPointF(0, 0), card_); });
}

AppDialogButton::AppDialogButton(QString label, std::function<void()> onPressed, AppDialogButtonType type,
                                 std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), onPressed_(std::move(onPressed)), type_(type), color_(color) {
  setFixedHeight(44);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(label_);
  if (type_ == AppDialogButtonType::primary) {
    primary_ = new ThemePrimaryButton({.onPressed = onPressed_, .label = label_, .fontSize = 14, .fontWeight = 600,
                                       .borderRadius = 10, .padding = {}, .height = 44},
                                      this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(primary_);
    setFocusProxy(primary_);
  } else {
    opacity_ = onPressed_ ? 1.0 : 0.55;
    fade_.setDuration(120);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      opacity_ = v.toDouble();
      update();
    });
    setFocusPolicy(onPressed_ ? Qt::TabFocus : Qt::NoFocus);
    setCursor(onPressed_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
}

void AppDialogButton::setLabel(QString label) {
  label_ = std::move(label);
  setAccessibleName(label_);
  if (auto* primary = static_cast<ThemePrimaryButton*>(primary_)) {
    ThemePrimaryButtonParams params = primary->params();
    params.label = label_;
    primary->setParams(std::move(params));
  }
  updateGeometry();
  update();
}

void AppDialogButton::setOnPressed(std::function<void()> onPressed) {
  const bool wasEnabled = isEnabledButton();
  onPressed_ = std::move(onPressed);
  if (primary_) {
    static_cast<ThemePrimaryButton*>(primary_)->setOnPressed(onPressed_);
    return;
  }
  setFocusPolicy(onPressed_ ? Qt::TabFocus : Qt::NoFocus);
  setCursor(onPressed_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (wasEnabled != isEnabledButton()) {
    fade_.stop();
    fade_.setStartValue(opacity_);
    fade_.setEndValue(isEnabledButton() ? 1.0 : 0.55);
    fade_.start();
  }
}

QSize AppDialogButton::sizeHint() const {
  const QFontMetrics metrics(appFont(14, 600));
  return {metrics.horizontalAdvance(label_) + 32, 44};
}

QSize AppDialogButton::minimumSizeHint() const { return {0, 44}; }

void AppDialogButton::paintEvent(QPaintEvent*) {
  if (primary_) return;
  const AppColorsScheme& colors = colorsOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(opacity_);
  const bool danger = type_ == AppDialogButtonType::danger;
  const QColor fill = danger ? color_.value_or(QColor::fromRgba(0xFFEF4444)) : rgba(colors.bg.muted);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()), 10, 10);
  painter.setFont(appFont(14, 600));
  painter.setPen(rgba(danger ? colors.text.onPrimary : colors.text.secondary));
  const QFontMetrics metrics(painter.font());
  painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter,
                   metrics.elidedText(label_, Qt::ElideRight, width() - 16));
  paintFocusRing(painter, this, QRectF(rect()), 10);
}

void AppDialogButton::mouseReleaseEvent(QMouseEvent* event) {
  if (primary_ || !onPressed_ || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
    return;
  auto callback = onPressed_;  // closing the dialog may delete this button
  callback();
}

void AppDialogButton::keyPressEvent(QKeyEvent* event) {
  if (!primary_ && onPressed_ && event->key() == Qt::Key_Space) {
    auto callback = onPressed_;
    callback();
    return;
  }
  QWidget::keyPressEvent(event);
}

AppDialogActions::AppDialogActions(const QList<QWidget*>& children, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  for (QWidget* child : children) {
    child->setSizePolicy(QSizePolicy::Ignored, child->sizePolicy().verticalPolicy());
    row->addWidget(child, 1);
  }
}

AppDialogErrorBanner::AppDialogErrorBanner(QString message, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 8, 10, 8);
  text_ = new TextBlock(std::move(message), appFont(13),
                        [](const QWidget* self) { return rgba(colorsOf(self).brand.danger); }, this);
  text_->setAlignment(Qt::AlignCenter);
  layout->addWidget(text_);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(text_->text());
}

void AppDialogErrorBanner::setMessage(const QString& message) {
  text_->setText(message);
  setAccessibleName(message);
}

QString AppDialogErrorBanner::message() const { return text_->text(); }

void AppDialogErrorBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(rgba(colorsOf(this).brand.dangerSoft));
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace app

#include "app/shared/widgets/model_picker/model_picker_card.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_loading_dots.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_status_badge.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

// A download arrow onto a tray, drawn on the icon grid.
AppIcon downloadIcon() {
  return AppIcon::fromPainter([](QPainter& painter, const QRectF& box, const QColor& color) {
    const double s = box.width() / 24;
    QPen pen(color, 2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const auto p = [&](double x, double y) { return box.topLeft() + QPointF(x * s, y * s); };
    painter.drawLine(p(12, 4), p(12, 15));
    painter.drawPolyline(QPolygonF{p(7, 10), p(12, 15), p(17, 10)});
    painter.drawPolyline(QPolygonF{p(5, 17), p(5, 20), p(19, 20), p(19, 17)});
  });
}

QColor rgb(QRgb value) { return QColor::fromRgba(value); }

}  // namespace

ModelCardTapSurface::ModelCardTapSurface(const QString& text, std::function<void()> onTap, QWidget* parent)
    : QLabel(text, parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setTextFormat(Qt::PlainText);
  setMinimumWidth(0);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ModelCardTapSurface::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void ModelCardTapSurface::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void ModelCardTapSurface::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void ModelCardTapSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (hovered_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(rgb(colorsOf(this).bg.subtle));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
  }
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  const QString elided = fontMetrics().elidedText(text(), Qt::ElideRight, width() - 4);
  painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, elided);
}

ModelProfileBadge::ModelProfileBadge(const UnifiedModelCardData& card, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      label_(modelProfileLabel(card)),
      professional_(card.category == UnifiedModelCategory::professional),
      onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("translation-model-profile-") + card.cardId);
  const QString subject = modelProfileSubject(card);
  setToolTip(QStringLiteral("查看") + subject);
  setAccessibleName(QStringLiteral("查看") + label_ + QStringLiteral("模型") + subject);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ModelProfileBadge::sizeHint() const {
  const QFontMetricsF metrics(appFont(10, 600));
  return {int(std::ceil(metrics.horizontalAdvance(label_) + 12)), int(std::ceil(metrics.height() + 4))};
}

void ModelProfileBadge::paintEvent(QPaintEvent*) {
  const auto& c = colorsOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(rgb(professional_ ? c.brand.warningSurface : c.brand.primarySoft));
  painter.drawRoundedRect(QRectF(rect()), 5, 5);
  painter.setFont(appFont(10, 600));
  painter.setPen(rgb(professional_ ? c.brand.warningText : c.brand.primary));
  painter.drawText(rect(), Qt::AlignCenter, label_);
}

void ModelProfileBadge::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

ModelPickerCard::ModelPickerCard(UnifiedModelCardData card, ModelPickerCardActions actions, bool requestRunning,
                                 QWidget* parent)
    : QWidget(parent), card_(std::move(card)), actions_(std::move(actions)), requestRunning_(requestRunning) {
  const auto state = modelCardState(card_, requestRunning_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 10, 12, 10);
  outer->setSpacing(6);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  outer->addLayout(row);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  title_ = new ModelCardTapSurface(card_.title, [this] { tap(); }, this);
  title_->setFont(appFont(14, 600));
  texts->addWidget(title_);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  line->addWidget(new ModelProfileBadge(card_, actions_.details, this));
  subtitle_ = new ModelCardTapSurface(card_.subtitle, [this] { tap(); }, this);
  subtitle_->setFont(appFont(11));
  line->addWidget(subtitle_, 1);
  texts->addLayout(line);
  row->addLayout(texts, 1);

  const auto badge = modelCardBadge(card_, requestRunning_);
  badge_ = new SettingsStatusBadge(badge.text, badge.kind, badge.wide ? std::optional<double>(56) : std::nullopt, this);
  row->addWidget(badge_, 0, Qt::AlignVCenter);

  const auto button = modelCardButton(card_, requestRunning_);
  const std::function<void()> run = [&]() -> std::function<void()> {
    switch (button.action) {
      case ModelCardAction::download: return actions_.download;
      case ModelCardAction::cancel: return actions_.cancel;
      case ModelCardAction::retry: return actions_.retry;
      case ModelCardAction::uninstall: return actions_.uninstall;
      default: return {};
    }
  }();
  AppIcon icon;
  if (button.icon == ModelCardButtonIcon::remove) icon = AppGlyph::deleteOutline;
  if (button.icon == ModelCardButtonIcon::download) icon = downloadIcon();
  if (!button.label.isEmpty()) {
    button_ = new SettingsActionButton({button.label, run, button.variant, icon, 36, run ? std::nullopt : std::optional(false)},
                                       this);
    row->addWidget(button_, 0, Qt::AlignVCenter);
  }

  if (state.uninstalling) {
    auto* progress = new QHBoxLayout;
    progress->setSpacing(8);
    progress->addWidget(new AppLoadingDots(rgb(colorsOf(this).brand.primary), 4, 3, 16, this));
    statusLine_ = new QLabel(QStringLiteral("正在卸载模型文件，请稍候。"), this);
    progress->addWidget(statusLine_, 1);
    outer->addLayout(progress);
  } else if (state.downloading) {
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("model-card-progress"));
    bar->setRange(0, 1000);
    bar->setValue(int(std::lround(std::clamp(card_.progress, 0.0, 1.0) * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    outer->addWidget(bar);
    statusLine_ = new QLabel(modelCardProgressLine(card_.progress, card_.remainingSeconds), this);
    outer->addWidget(statusLine_);
  }
  if (statusLine_) statusLine_->setFont(appFont(11));
  if (state.failed && !state.uninstalling && card_.errorMessage && !card_.errorMessage->isEmpty()) {
    error_ = new QLabel(*card_.errorMessage, this);
    error_->setFont(appFont(11));
    error_->setWordWrap(true);
    error_->setMaximumHeight(QFontMetrics(error_->font()).lineSpacing() * 2 + 2);
    outer->addWidget(error_);
  }
  applyColors();
}

void ModelPickerCard::tap() {
  switch (modelCardTapAction(card_, requestRunning_)) {
    case ModelCardAction::select:
      if (actions_.select) actions_.select();
      break;
    case ModelCardAction::download:
      if (actions_.download) actions_.download();
      break;
    case ModelCardAction::retry:
      if (actions_.retry) actions_.retry();
      break;
    default: break;
  }
}

void ModelPickerCard::applyColors() {
  const auto& c = colorsOf(this);
  const auto tint = [](QWidget* widget, QRgb color) {
    if (!widget) return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    widget->setPalette(palette);
  };
  tint(title_, c.text.primary);
  tint(subtitle_, c.text.secondary);
  tint(statusLine_, c.text.secondary);
  tint(error_, c.brand.danger);
  if (auto* bar = findChild<QProgressBar*>()) {
    bar->setStyleSheet(QStringLiteral("QProgressBar{border:none;border-radius:1px;background:%1;}"
                                      "QProgressBar::chunk{border-radius:1px;background:%2;}")
                           .arg(rgb(c.bg.muted).name(), rgb(c.brand.primary).name()));
  }
  update();
}

bool ModelPickerCard::event(QEvent* event) {
  // Colours follow the look of the window the card ends up in.
  if (event->type() == ViewEnvironment::changedEventType() || event->type() == QEvent::Show) applyColors();
  return QWidget::event(event);
}

void ModelPickerCard::paintEvent(QPaintEvent*) {
  const auto& c = colorsOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double width = card_.selected ? 1.4 : 1;
  painter.setPen(QPen(rgb(card_.selected ? c.brand.primary : c.border.normal), width));
  painter.setBrush(rgb(c.bg.card));
  painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 10, 10);
}

}  // namespace app

#include "app/features/chat/ai_task_progress_dock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/features/chat/chat_controls.h"
#include "app/shared/widgets/soft_shadow.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr int kMarkerSize = 17;
constexpr int kRowGap = 11;
constexpr int kShadowMargin = 4;  // room for the card's shadow inside the dock

QString css(QRgb color) { return QColor::fromRgba(color).name(QColor::HexArgb); }

QColor faded(QRgb color, double alpha) {
  QColor c = QColor::fromRgba(color);
  c.setAlphaF(c.alphaF() * alpha);
  return c;
}

AppIcon filledIcon(std::function<void(QPainterPath&, const QRectF&)> shape) {
  return AppIcon::fromPainter([shape = std::move(shape)](QPainter& painter, const QRectF& box, const QColor& color) {
    QPainterPath path;
    shape(path, box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color);
    painter.restore();
  });
}

AppIcon playIcon() {
  return filledIcon([](QPainterPath& path, const QRectF& box) {
    const QRectF r = box.adjusted(box.width() * 0.25, box.height() * 0.18, -box.width() * 0.15, -box.height() * 0.18);
    path.moveTo(r.topLeft());
    path.lineTo(r.right(), r.center().y());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
  });
}

AppIcon pauseIcon() {
  return filledIcon([](QPainterPath& path, const QRectF& box) {
    const double bar = box.width() * 0.2;
    const QRectF r = box.adjusted(box.width() * 0.22, box.height() * 0.2, -box.width() * 0.22, -box.height() * 0.2);
    path.addRoundedRect(QRectF(r.left(), r.top(), bar, r.height()), 1, 1);
    path.addRoundedRect(QRectF(r.right() - bar, r.top(), bar, r.height()), 1, 1);
  });
}

AppIcon stopIcon() {
  return filledIcon([](QPainterPath& path, const QRectF& box) {
    path.addRoundedRect(box.adjusted(box.width() * 0.25, box.height() * 0.25, -box.width() * 0.25, -box.height() * 0.25), 2, 2);
  });
}

// The down arrow, turned half a turn for the expanded form.
AppIcon toggleArrow(bool up) {
  return AppIcon::fromPainter([up](QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    if (up) {
      painter.translate(box.center());
      painter.rotate(180);
      painter.translate(-box.center());
    }
    paintGlyph(painter, AppGlyph::expandMore, box, color);
    painter.restore();
  });
}

bool sameStep(const AiTaskStep& a, const AiTaskStep& b) {
  return a.id == b.id && a.label == b.label && a.status == b.status && a.detail == b.detail;
}

bool sameView(const AiTaskProgressDockView& a, const AiTaskProgressDockView& b) {
  return a.collapsed == b.collapsed && a.sending == b.sending && a.paused == b.paused &&
         a.progress.cancelled == b.progress.cancelled &&
         std::equal(a.progress.steps.begin(), a.progress.steps.end(), b.progress.steps.begin(), b.progress.steps.end(),
                    sameStep);
}

// The circle of a step: ring, fill, centre dot and, while active, a halo.
class StepMarker : public QWidget {
 public:
  StepMarker(AiTaskStepStatus status, const AppColorsScheme& colors, QRgb accent, QWidget* parent)
      : QWidget(parent), status_(status), colors_(colors), accent_(accent) {
    setFixedSize(kMarkerSize, kMarkerSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (status_ == AiTaskStepStatus::pending) {
      painter.setPen(QPen(faded(colors_.icon.normal, 0.45), 1.5));
      painter.drawEllipse(box.adjusted(1.5, 1.5, -1.5, -1.5));
      return;
    }
    const QRgb status = status_ == AiTaskStepStatus::failed ? colors_.brand.danger : accent_;
    const QRectF ring = box.adjusted(3, 3, -3, -3);
    if (status_ == AiTaskStepStatus::active) {
      painter.setPen(QPen(faded(status, 0.22), 3));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(box.adjusted(1.5, 1.5, -1.5, -1.5));
    }
    painter.setPen(QPen(QColor::fromRgba(status), 1.5));
    painter.setBrush(faded(status, 0.14));
    painter.drawEllipse(ring);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(status));
    painter.drawEllipse(QRectF(box.center() - QPointF(3, 3), QSizeF(6, 6)));
  }

 private:
  AiTaskStepStatus status_;
  AppColorsScheme colors_;
  QRgb accent_;
};

// The step rows with the timeline behind them, through the centres of the markers.
class StepList : public QWidget {
 public:
  StepList(QRgb lineColor, QWidget* parent) : QWidget(parent), lineColor_(lineColor) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (height() <= 18) return;
    QPainter(this).fillRect(QRect(8, 9, 1, height() - 18), QColor::fromRgba(lineColor_));
  }

 private:
  QRgb lineColor_;
};

// The rounded card: background in the window's opacity and a thin border.
QFrame* makeCard(QWidget* parent) {
  const AppColorsScheme& colors = colorsOf(parent);
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("ai-task-progress-card"));
  const QColor background = toolWindowBackgroundWithOpacity(QColor::fromRgba(colors.bg.card), toolWindowEffectiveOpacity(parent));
  card->setStyleSheet(QStringLiteral("QFrame#ai-task-progress-card{background:%1;border:1px solid %2;border-radius:12px;}")
                          .arg(background.name(QColor::HexArgb), css(colors.border.normal)));
  return card;
}

QToolButton* footerButton(const QString& text, const AppIcon& icon, QRgb color, QWidget* parent) {
  QToolButton* button = chatTextButton(text, parent);
  button->setStyleSheet(QStringLiteral("QToolButton{color:%1;}QToolButton:disabled{color:%2;}")
                            .arg(css(color), css(colorsOf(parent).text.hint)));
  if (!icon.isNull()) {
    button->setIcon(chatIcon(icon, QColor::fromRgba(color), 14));
    button->setIconSize(QSize(14, 14));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  return button;
}

}  // namespace

bool isTaskCancellable(const AiTaskProgress& progress) {
  return std::any_of(progress.steps.begin(), progress.steps.end(), [](const AiTaskStep& step) {
    return step.status == AiTaskStepStatus::pending || step.status == AiTaskStepStatus::active;
  });
}

// --- Bar and rows -------------------------------------------------------------------------------

AiTaskProgressBar::AiTaskProgressBar(double fraction, QWidget* parent)
    : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)) {
  setObjectName(QStringLiteral("ai-task-progress-bar"));
  setFixedHeight(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AiTaskProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF track(rect());
  painter.setBrush(toolWindowBackgroundWithOpacity(QColor::fromRgba(colorsOf(this).bg.page), toolWindowEffectiveOpacity(this)));
  painter.drawRoundedRect(track, 3, 3);
  if (fraction_ <= 0) return;
  const QRectF fill(track.left(), track.top(), track.width() * fraction_, track.height());
  const ThemeControls controls = controlsOf(this);
  QLinearGradient gradient(track.topLeft(), track.topRight());  // anchored at the left of the track
  gradient.setColorAt(0, QColor::fromRgba(controls.primaryStart));
  gradient.setColorAt(1, QColor::fromRgba(controls.primaryEnd));
  painter.setBrush(gradient);
  painter.drawRoundedRect(fill, 3, 3);
}

AiTaskStepRow::AiTaskStepRow(const AiTaskStep& step, const AppColorsScheme& colors, QWidget* parent)
    : QWidget(parent), step_(step) {
  setObjectName(QStringLiteral("ai-task-step-") + step.id);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(9);
  auto* markerColumn = new QVBoxLayout;
  markerColumn->setContentsMargins(0, 1, 0, 0);
  markerColumn->addWidget(new StepMarker(step.status, colors, chromeOf(parent).accent, this));
  markerColumn->addStretch(1);
  row->addLayout(markerColumn);
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(3);
  label_ = new QLabel(step.label, this);
  label_->setWordWrap(true);
  label_->setStyleSheet(QStringLiteral("color:%1;font-size:12px")
                            .arg(css(step.status == AiTaskStepStatus::pending ? colors.text.secondary : colors.text.primary)));
  texts->addWidget(label_);
  if (step.detail && !step.detail->isEmpty()) {
    detail_ = new QLabel(*step.detail, this);
    detail_->setWordWrap(true);
    detail_->setStyleSheet(QStringLiteral("color:%1;font-size:11px").arg(css(colors.text.secondary)));
    texts->addWidget(detail_);
  }
  row->addLayout(texts, 1);
}

// --- Dock ---------------------------------------------------------------------------------------

AiTaskProgressDock::AiTaskProgressDock(AiTaskProgressDockActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("ai-task-progress-dock"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void AiTaskProgressDock::setView(const AiTaskProgressDockView& view) {
  if (view_ && sameView(*view_, view)) return;
  view_ = view;
  build();
}

void AiTaskProgressDock::build() {
  if (content_) {
    content_->hide();
    layout()->removeWidget(content_);
    content_->deleteLater();  // a button of the old content may be the one being clicked
  }
  percent_ = nullptr;
  pause_ = nullptr;
  stop_ = nullptr;
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  if (view_->collapsed) {
    column->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
  } else {
    // The expanded card sits in a full-height panel with a divider on its left edge.
    column->setContentsMargins(14, 16, 14, 16);
  }
  card_ = makeCard(content_);
  column->addWidget(card_);
  if (view_->collapsed) buildCollapsed(card_);
  else buildExpanded(card_);
  layout()->addWidget(content_);
  content_->show();
  updateGeometry();
  update();
}

void AiTaskProgressDock::buildCollapsed(QWidget* card) {
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(10, 6, 6, 6);
  row->setSpacing(6);
  row->addWidget(new AiTaskProgressBar(view_->progress.fraction(), card), 1);
  toggle_ = chatIconButton(toggleArrow(false), QStringLiteral("展开执行详情"), card, 26);
  toggle_->setObjectName(QStringLiteral("ai-task-dock-toggle"));
  connect(toggle_, &QToolButton::clicked, this, [this] { if (actions_.onToggle) actions_.onToggle(); });
  row->addWidget(toggle_);
}

void AiTaskProgressDock::buildExpanded(QWidget* card) {
  const AppColorsScheme& colors = colorsOf(this);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 8, 8, 10);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  percent_ = new QLabel(QString::number(view_->progress.percent()) + u'%', card);
  percent_->setObjectName(QStringLiteral("ai-task-percent"));
  percent_->setStyleSheet(QStringLiteral("color:%1;font-size:15px;font-weight:600").arg(css(chromeOf(this).accent)));
  header->addWidget(percent_);
  header->addStretch(1);
  toggle_ = chatIconButton(toggleArrow(true), QStringLiteral("折叠执行详情"), card, 26);
  toggle_->setObjectName(QStringLiteral("ai-task-dock-toggle"));
  connect(toggle_, &QToolButton::clicked, this, [this] { if (actions_.onToggle) actions_.onToggle(); });
  header->addWidget(toggle_);
  column->addLayout(header);
  auto* barRow = new QHBoxLayout;
  barRow->setContentsMargins(0, 0, 4, 0);
  barRow->addWidget(new AiTaskProgressBar(view_->progress.fraction(), card));
  column->addLayout(barRow);

  auto* scroll = new QScrollArea(card);
  scroll->setObjectName(QStringLiteral("ai-task-steps"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("background:transparent"));
  auto* steps = new StepList(colors.divider.normal, scroll);
  auto* rows = new QVBoxLayout(steps);
  rows->setContentsMargins(0, 0, 4, 0);
  rows->setSpacing(kRowGap);
  for (const AiTaskStep& step : view_->progress.steps) rows->addWidget(new AiTaskStepRow(step, colors, steps));
  rows->addStretch(1);
  scroll->setWidget(steps);
  column->addWidget(scroll, 1);

  if (view_->progress.cancelled || view_->sending || isTaskCancellable(view_->progress))
    column->addWidget(buildFooter(card));
}

QWidget* AiTaskProgressDock::buildFooter(QWidget* parent) {
  const AppColorsScheme& colors = colorsOf(this);
  auto* footer = new QWidget(parent);
  footer->setObjectName(QStringLiteral("ai-task-footer"));
  auto* column = new QVBoxLayout(footer);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* divider = new QFrame(footer);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background:%1").arg(css(colors.divider.normal)));
  column->addWidget(divider);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  buttons->addStretch(1);
  if (view_->progress.cancelled) {
    stop_ = footerButton(QStringLiteral("已停止"), {}, colors.text.secondary, footer);
    stop_->setEnabled(false);
    buttons->addWidget(stop_);
  } else {
    // Always enabled: the controller ignores what does not fit the run state.
    const bool paused = view_->paused;
    pause_ = footerButton(paused ? QStringLiteral("继续") : QStringLiteral("暂停"), paused ? playIcon() : pauseIcon(),
                          colors.text.secondary, footer);
    connect(pause_, &QToolButton::clicked, this, [this, paused] {
      const auto& action = paused ? actions_.onResume : actions_.onPause;
      if (action) action();
    });
    buttons->addWidget(pause_);
    stop_ = footerButton(QStringLiteral("停止"), stopIcon(), colors.brand.dangerText, footer);
    connect(stop_, &QToolButton::clicked, this, [this] { if (actions_.onStop) actions_.onStop(); });
    buttons->addWidget(stop_);
  }
  column->addLayout(buttons);
  return footer;
}

QStringList AiTaskProgressDock::stepLabels() const {
  QStringList labels;
  if (!content_) return labels;
  for (const AiTaskStepRow* row : content_->findChildren<AiTaskStepRow*>()) labels << row->label()->text();
  return labels;
}

void AiTaskProgressDock::paintEvent(QPaintEvent*) {
  if (!card_ || !view_) return;
  QPainter painter(this);
  if (!view_->collapsed)
    painter.fillRect(QRect(0, 0, 1, height()), QColor::fromRgba(colorsOf(this).divider.normal));
  const QRectF card(card_->mapTo(this, QPoint(0, 0)), card_->size());
  shadow_.paint(painter, card, 12, QColor(0, 0, 0, 28), QPointF(0, 1), 6);
}

int AiTaskProgressDock::heightForWidth(int width) const {
  // The collapsed row wraps nothing, so its layout has no height for a width of its own.
  return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

}  // namespace app

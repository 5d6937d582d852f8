#include "app/screenshot_bubble_window_app/tool_window_resident_bubble.h"

#include <QAccessible>
#include <QCursor>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/core/tool_windows/groups/tool_group_resident_size.h"
#include "app/features/settings/screenshot_bubble_config_dialog.h"
#include "app/shared/widgets/app_icons.h"

namespace app {
namespace {

using Pet = ScreenshotBubblePetState;

constexpr int kWakeMs = 850;
constexpr int kReplayMs = 900;
constexpr int kIdleMs = 30000;
constexpr int kStepMs = 260;
constexpr double kPanelHeight = 38;
constexpr int kDragThreshold = 3;

const ThemeChrome& chromeOf(const QString& themeId) { return *ThemeRegistry::resolve(themeId).chrome; }

// The sway's keyframes over its eased progress: 0, -0.035, 0.028, -0.012, 0 with weights 25, 35, 25, 15.
double swayAt(double t) {
  static const double stops[] = {0, 0.25, 0.60, 0.85, 1.0};
  static const double values[] = {0, -0.035, 0.028, -0.012, 0};
  for (int i = 1; i < 5; ++i) {
    if (t <= stops[i]) return values[i - 1] + (values[i] - values[i - 1]) * (t - stops[i - 1]) / (stops[i] - stops[i - 1]);
  }
  return 0;
}

// One button of the action panel: an icon in a 24 x 30 box, its label as accessible name only.
class BubbleActionButton : public QWidget {
 public:
  BubbleActionButton(QString key, QString label, AppIcon icon, bool badge, const ThemeChrome& chrome,
                     std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), badge_(badge), chrome_(chrome), onTap_(std::move(onTap)) {
    setObjectName(key);
    setAccessibleName(label);
    setFixedSize(24, 30);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
  }
  void setCustomIcon(QWidget* view) {
    view->setParent(this);
    view->move((width() - view->width()) / 2, (height() - view->height()) / 2);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(chrome_.bubbleAction));
      p.drawEllipse(QRectF(0, 3, 24, 24));
    }
    if (!icon_.isNull()) icon_.paint(p, QRectF(4, 7, 16, 16), QColor::fromRgba(chrome_.bubbleIcon));
    if (badge_) {
      p.setPen(QPen(QColor::fromRgba(chrome_.bubbleBorder), 1));
      p.setBrush(QColor::fromRgba(chrome_.accent));
      p.drawEllipse(QRectF(width() - 1 - 6, 3, 6, 6));
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  AppIcon icon_;
  bool badge_;
  ThemeChrome chrome_;
  std::function<void()> onTap_;
};

}  // namespace

ToolWindowResidentBubble::ToolWindowResidentBubble(QString title, ScreenshotBubbleConfig config, Callbacks callbacks,
                                                   common::DelayScheduler* scheduler, QWidget* parent)
    : QWidget(parent),
      title_(std::move(title)),
      config_(std::move(config)),
      callbacks_(std::move(callbacks)),
      ownScheduler_(scheduler ? nullptr : std::make_unique<common::TimerDelayScheduler>()),
      scheduler_(scheduler ? scheduler : ownScheduler_.get()) {
  setObjectName(QStringLiteral("tool-resident-bubble"));
  setAccessibleName(title_ + QStringLiteral("常驻卡片，点击截图，拖动移动，悬停显示工具功能"));
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);

  swayController_.setDuration(760);
  swayController_.setStartValue(0.0);
  swayController_.setEndValue(1.0);
  swayController_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&swayController_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    sway_ = swayAt(v.toDouble());
    fitWindowShape();
    update();
  });
  walkController_.setDuration(1800);
  walkController_.setStartValue(0.0);
  walkController_.setEndValue(1.0);
  walkController_.setEasingCurve(QEasingCurve::InOutCubic);
  connect(&walkController_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    walk_ = v.toDouble();
    fitWindowShape();
    update();
  });
  imageFade_.setDuration(140);
  connect(&imageFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    imageOpacity_ = v.toDouble();
    update();
  });
  connect(&icon_, &ScreenshotBubbleIcon::changed, this, qOverload<>(&QWidget::update));
  rebuildPanel();
  scheduleIdlePet();
}

ToolWindowResidentBubble::~ToolWindowResidentBubble() {
  for (common::DelayScheduler::Id* timer : {&hoverTimer_, &idleTimer_, &wakeTimer_, &storyTimer_, &stepTimer_}) cancel(*timer);
}

// --- configuration and layout ---

bool ToolWindowResidentBubble::usesStoryPet() const { return config_.appearance().isPetSelected(); }
bool ToolWindowResidentBubble::usesMorningPine() const {
  return usesStoryPet() && ThemeRegistry::resolve(config_.appearance().iconThemeId(config_.themeId())).artwork.storyPet;
}
bool ToolWindowResidentBubble::usesDefaultLogoPet() const { return usesStoryPet() && !usesMorningPine(); }
double ToolWindowResidentBubble::imageSize() const { return usesMorningPine() ? kResidentLargeBubbleSize : kResidentBubbleSize; }

void ToolWindowResidentBubble::setConfig(const ScreenshotBubbleConfig& config) {
  const bool lookChanged = config.themeId() != config_.themeId() ||
                           config.appearance().selectedId() != config_.appearance().selectedId();
  config_ = config;
  if (lookChanged) resetPet();
  rebuildPanel();
  update();
}

void ToolWindowResidentBubble::setExpandLeft(bool expandLeft) {
  expandLeft_ = expandLeft;
  layoutPanel();
  update();
}

void ToolWindowResidentBubble::setCollapsed(bool collapsed) {
  collapsed_ = collapsed;
  layoutPanel();
  update();
}

void ToolWindowResidentBubble::warmImages() {
  icon_.warm(config_.appearance(), config_.themeId(), imageSize(), devicePixelRatioF());
}

QRectF ToolWindowResidentBubble::boxRect() const {
  const double s = imageSize();
  const double surface = usesMorningPine() ? kResidentLargeBubbleSurface : kResidentBubbleSurface;
  const QSizeF m = size();
  const double c = std::clamp(std::min(m.width(), m.height()), s, surface);
  if (collapsed_) return {(m.width() - c) / 2, 0, c, c};
  return {expandLeft_ ? m.width() - c : 0, (m.height() - c) / 2, c, c};
}

QRectF ToolWindowResidentBubble::imageRect() const {
  const QRectF box = boxRect();
  const double s = imageSize();
  return {box.left() + (box.width() - s) / 2, box.top() + (box.height() - s) / 2, s, s};
}

QRectF ToolWindowResidentBubble::panelRect() const {
  const QRectF image = imageRect();
  const double w = toolGroupResidentActionPanelWidthForCount(config_.enabledShortcuts().size() + 2);
  const double left = expandLeft_ ? image.left() - kResidentPanelGap - w : image.right() + kResidentPanelGap;
  return {left, (height() - kPanelHeight) / 2, w, kPanelHeight};
}

bool ToolWindowResidentBubble::panelShown() const { return hovered_ && !dragging_ && !collapsed_; }

QList<QWidget*> ToolWindowResidentBubble::panelButtons() const {
  QList<QWidget*> buttons;
  for (QObject* child : panel_->children()) {
    if (auto* w = qobject_cast<QWidget*>(child)) buttons.append(w);
  }
  return buttons;
}

void ToolWindowResidentBubble::rebuildPanel() {
  delete panel_;
  const ThemeChrome& chrome = chromeOf(config_.themeId());
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("tool-resident-action-panel"));
  panel_->setAttribute(Qt::WA_StyledBackground);
  // The bubble gets no tool-window appearance broadcast, so its panel is drawn at full opacity.
  panel_->setStyleSheet(QStringLiteral("#tool-resident-action-panel { background: %1; border-radius: 12px; }")
                            .arg(QColor::fromRgba(chrome.bubblePanel).name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(panel_);
  row->setContentsMargins(16, 4, 16, 4);  // 30-pixel buttons in the 38-pixel panel
  row->setSpacing(8);
  for (const ScreenshotBubbleShortcut& shortcut : config_.enabledShortcuts()) {
    const ScreenshotBubbleAction action = shortcut.action;
    const QString name = action == ScreenshotBubbleAction::selectImage ? QStringLiteral("upload")
                                                                       : ScreenshotBubbleActionDetails::name(action);
    const bool badge = ScreenshotBubbleActionDetails::isCapturing(action) && action != ScreenshotBubbleAction::capture;
    row->addWidget(new BubbleActionButton(QStringLiteral("tool-resident-action-") + name,
                                          ScreenshotBubbleActionDetails::label(action), screenshotBubbleActionIcon(action),
                                          badge, chrome, [this, action] { invokeAction(action); }, panel_));
  }
  auto* restore = new BubbleActionButton(QStringLiteral("tool-resident-action-expand"), QStringLiteral("最大化并复原窗口"),
                                         AppIcon(), false, chrome, [this] { if (callbacks_.onRestore) callbacks_.onRestore(); }, panel_);
  restore->setCustomIcon(AppIcons::residentRestoreIcon(QColor::fromRgba(chrome.bubbleIcon)));
  row->addWidget(restore);
  row->addWidget(new BubbleActionButton(QStringLiteral("tool-resident-action-hide"), QStringLiteral("关闭截图气泡"),
                                        AppGlyph::close, false, chrome, [this] { if (callbacks_.onHide) callbacks_.onHide(); }, panel_));
  layoutPanel();
}

void ToolWindowResidentBubble::layoutPanel() {
  if (!panel_) return;
  panel_->setGeometry(panelRect().toRect());
  panel_->setVisible(panelShown());
  fitWindowShape();
}

void ToolWindowResidentBubble::fitWindowShape() {
  if (seeThrough_.needsNoShape()) return;
  QPainterPath shape;
  // The picture where it is drawn: a walking pet's window shape follows its steps.
  shape.addEllipse(imageRect().translated(motionOffset()));
  if (panelShown()) shape.addRoundedRect(panelRect(), 12, 12);
  seeThrough_.fitShape(shape);
}

void ToolWindowResidentBubble::resizeEvent(QResizeEvent*) { layoutPanel(); }

void ToolWindowResidentBubble::showEvent(QShowEvent*) { fitWindowShape(); }

QPointF ToolWindowResidentBubble::motionOffset() const {
  if (!usesStoryPet()) return {0, 0};
  return {(2 * walk_ - 1) * 7, -2 * std::sin(4 * M_PI * walk_) - 2 * sway_};
}

void ToolWindowResidentBubble::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(imageOpacity_);
  icon_.paint(painter, imageRect().translated(motionOffset()), config_.appearance(), config_.themeId(), petState_);
}

// --- pointer ---

void ToolWindowResidentBubble::enterEvent(QEnterEvent*) { pointerEntered(); }

void ToolWindowResidentBubble::leaveEvent(QEvent*) {
  // Widening or docking the window under a still pointer reports a leave: only a real one counts.
  if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
  pointerLeft();
}

void ToolWindowResidentBubble::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !boxRect().contains(event->position())) return;
  pressed_ = true;
  pressPoint_ = event->position();
}

void ToolWindowResidentBubble::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || dragging_) return;
  if ((event->position() - pressPoint_).manhattanLength() >= kDragThreshold) beginDrag();
}

void ToolWindowResidentBubble::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  if (dragging_) {
    endDrag();
  } else {
    tap();
  }
}

void ToolWindowResidentBubble::pointerEntered() {
  cancel(hoverTimer_);
  if (dragging_) return;
  schedule(hoverTimer_, kHoverDelayMs, [this] {
    if (!dragging_) setHovered(true);
  });
}

void ToolWindowResidentBubble::pointerLeft() {
  cancel(hoverTimer_);
  dragging_ = false;
  pressed_ = false;
  setHovered(false);
}

void ToolWindowResidentBubble::setHovered(bool hovered) {
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  fadeImageTo(hovered_ && !dragging_ ? 1.0 : 0.5);
  layoutPanel();
  if (hovered) {
    wakePet();
  } else {
    sleepPet();
    scheduleIdlePet();
  }
  if (callbacks_.onExpandedChanged) callbacks_.onExpandedChanged(hovered);
}

void ToolWindowResidentBubble::fadeImageTo(double opacity) {
  imageFade_.stop();
  if (dragging_) {
    imageOpacity_ = opacity;
    update();
    return;
  }
  imageFade_.setStartValue(imageOpacity_);
  imageFade_.setEndValue(opacity);
  imageFade_.start();
}

void ToolWindowResidentBubble::tap() { invokeAction(config_.primaryAction()); }

void ToolWindowResidentBubble::beginDrag() {
  cancel(hoverTimer_);
  dragging_ = true;
  setHovered(false);
  fadeImageTo(0.5);
  layoutPanel();
  sleepPet();
  if (callbacks_.onExpandedChanged) callbacks_.onExpandedChanged(false);
  if (callbacks_.onDragStart) callbacks_.onDragStart();
}

void ToolWindowResidentBubble::endDrag() { dragging_ = false; }

void ToolWindowResidentBubble::invokeAction(ScreenshotBubbleAction action) {
  if (ScreenshotBubbleActionDetails::isCapturing(action)) startDefaultStory();
  if (callbacks_.onAction) callbacks_.onAction(action);
}

// --- the pet's stories ---

void ToolWindowResidentBubble::setPetState(ScreenshotBubblePetState state) {
  petState_ = state;
  update();
}

void ToolWindowResidentBubble::schedule(common::DelayScheduler::Id& timer, int ms, std::function<void()> run) {
  cancel(timer);
  common::DelayScheduler::Id* slot = &timer;
  timer = scheduler_->schedule(std::chrono::milliseconds(ms), [slot, run = std::move(run)] {
    *slot = 0;
    run();
  });
}

void ToolWindowResidentBubble::cancel(common::DelayScheduler::Id& timer) {
  if (timer) scheduler_->cancel(timer);
  timer = 0;
}

void ToolWindowResidentBubble::scheduleIdlePet() {
  cancel(idleTimer_);
  if (!usesMorningPine()) return;
  schedule(idleTimer_, kIdleMs, [this] {
    if (!hovered_ && !dragging_) {
      startStory();
    } else {
      scheduleIdlePet();
    }
  });
}

void ToolWindowResidentBubble::startStory() {
  if (!usesMorningPine() || dragging_) {
    scheduleIdlePet();
    return;
  }
  for (common::DelayScheduler::Id* timer : {&idleTimer_, &wakeTimer_, &storyTimer_, &stepTimer_}) cancel(*timer);
  stopWalk();
  setPetState(Pet::waking);
  triggerSway();
  schedule(storyTimer_, 700, [this] {
    if (!usesMorningPine()) return;
    setPetState(Pet::eating);
    triggerSway();
    schedule(storyTimer_, 2200, [this] {
      setPetState(Pet::satisfied);
      schedule(storyTimer_, 850, [this] { startWalking(); });
    });
  });
}

void ToolWindowResidentBubble::startWalking() {
  if (!usesMorningPine() || dragging_) {
    finishPetStory();
    return;
  }
  cancel(storyTimer_);
  cancel(stepTimer_);
  setPetState(Pet::stepping);
  triggerWalk();
  steppingAlt_ = false;
  stepFeet();
  schedule(storyTimer_, 1800, [this] { finishPetStory(); });
}

void ToolWindowResidentBubble::stepFeet() {
  schedule(stepTimer_, kStepMs, [this] {
    steppingAlt_ = !steppingAlt_;
    setPetState(steppingAlt_ ? Pet::steppingAlt : Pet::stepping);
    stepFeet();
  });
}

void ToolWindowResidentBubble::finishPetStory() {
  cancel(stepTimer_);
  stopWalk();
  setPetState(hovered_ ? Pet::awake : Pet::sleeping);
  if (usesDefaultLogoPet() && hovered_ && !dragging_) {
    schedule(wakeTimer_, kReplayMs, [this] {
      if (hovered_ && !dragging_) startDefaultStory();
    });
  } else if (!hovered_ && !dragging_) {
    scheduleIdlePet();
  }
}

void ToolWindowResidentBubble::startDefaultStory() {
  if (!usesDefaultLogoPet() || dragging_) return;
  for (common::DelayScheduler::Id* timer : {&idleTimer_, &wakeTimer_, &storyTimer_, &stepTimer_}) cancel(*timer);
  stopWalk();
  setPetState(Pet::charging);
  triggerSway();
  const auto going = [this] { return usesDefaultLogoPet() && !dragging_; };
  schedule(storyTimer_, 420, [this, going] {
    if (!going()) return;
    setPetState(Pet::stepping);
    triggerWalk();
    schedule(storyTimer_, 760, [this, going] {
      if (!going()) return;
      stopWalk();
      setPetState(Pet::satisfied);
      schedule(storyTimer_, 760, [this, going] {
        if (!going()) return;
        setPetState(Pet::landing);
        triggerSway();
        schedule(storyTimer_, 620, [this, going] {
          if (going()) finishPetStory();
        });
      });
    });
  });
}

void ToolWindowResidentBubble::wakePet() {
  if (!usesStoryPet()) return;
  for (common::DelayScheduler::Id* timer : {&idleTimer_, &wakeTimer_, &storyTimer_}) cancel(*timer);
  if (petState_ != Pet::awake && petState_ != Pet::eating) setPetState(Pet::awake);
  triggerSway();
  schedule(wakeTimer_, kWakeMs, [this] {
    if (!hovered_ || dragging_) return;
    if (usesMorningPine()) {
      startStory();
    } else if (usesDefaultLogoPet()) {
      startDefaultStory();
    }
  });
}

void ToolWindowResidentBubble::sleepPet() {
  cancel(wakeTimer_);
  cancel(storyTimer_);
  cancel(stepTimer_);
  stopWalk();
  if (usesStoryPet() && !hovered_ && !dragging_) {
    setPetState(Pet::sleeping);
    scheduleIdlePet();
  }
}

void ToolWindowResidentBubble::triggerSway() {
  if (!usesStoryPet() || dragging_) return;
  if (idleTimer_) scheduler_->cancel(idleTimer_);  // cancelled, not cleared
  swayController_.stop();
  swayController_.start();
}

void ToolWindowResidentBubble::triggerWalk() {
  if (!usesStoryPet() || dragging_) return;
  walkController_.stop();
  walk_ = 0;
  walkController_.start();
}

void ToolWindowResidentBubble::stopWalk() { walkController_.stop(); }

void ToolWindowResidentBubble::resetPet() {
  for (common::DelayScheduler::Id* timer : {&idleTimer_, &wakeTimer_, &storyTimer_, &stepTimer_}) cancel(*timer);
  swayController_.stop();
  walkController_.stop();
  sway_ = 0;
  walk_ = 0;
  setPetState(Pet::sleeping);
  scheduleIdlePet();
}

}  // namespace app

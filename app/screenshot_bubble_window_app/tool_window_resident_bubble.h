#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/foundation/theme/theme_registry.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_config.h"
#include "app/screenshot_bubble_window_app/screenshot_bubble_icon.h"
#include "app/shared/widgets/see_through_window.h"
#include "common/delay_scheduler.h"

namespace app {

// The screenshot bubble's content: the bubble image that runs the primary action on a click and
// moves the window on a drag, and, after a short hover, the panel of shortcut actions beside it.
// Pet appearances play little stories on the scheduler's timers.
class ToolWindowResidentBubble : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(ScreenshotBubbleAction)> onAction;
    std::function<void()> onRestore;
    std::function<void()> onHide;
    std::function<void()> onDragStart;
    std::function<void(bool expanded)> onExpandedChanged;
  };

  static constexpr int kHoverDelayMs = 160;

  ToolWindowResidentBubble(QString title, ScreenshotBubbleConfig config, Callbacks callbacks,
                           common::DelayScheduler* scheduler = nullptr, QWidget* parent = nullptr);
  ~ToolWindowResidentBubble() override;

  void setConfig(const ScreenshotBubbleConfig& config);
  void setExpandLeft(bool expandLeft);
  void setCollapsed(bool collapsed);
  // Renders the images of the current appearance ahead of their first use.
  void warmImages();

  ScreenshotBubblePetState petState() const { return petState_; }
  bool hovered() const { return hovered_; }
  bool dragging() const { return dragging_; }
  bool panelShown() const;
  QRectF imageRect() const;   // without the motion offset
  QRectF panelRect() const;
  QPointF motionOffset() const;
  double imageOpacity() const { return imageOpacity_; }
  // The panel's buttons in order: shortcuts, restore, close.
  QList<QWidget*> panelButtons() const;

  // Pointer steps, as the events call them.
  void pointerEntered();
  void pointerLeft();
  void tap();
  void beginDrag();
  void endDrag();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Without a compositor the window keeps only the bubble and the shown panel on screen.
  void fitWindowShape();
  SeeThroughContent seeThrough_{this};
  bool usesStoryPet() const;
  bool usesMorningPine() const;
  bool usesDefaultLogoPet() const;
  double imageSize() const;
  QRectF boxRect() const;

  void rebuildPanel();
  void layoutPanel();
  void setHovered(bool hovered);
  void invokeAction(ScreenshotBubbleAction action);
  void setPetState(ScreenshotBubblePetState state);

  void schedule(common::DelayScheduler::Id& timer, int ms, std::function<void()> run);
  void cancel(common::DelayScheduler::Id& timer);
  void scheduleIdlePet();
  void startStory();
  void startWalking();
  void stepFeet();
  void finishPetStory();
  void startDefaultStory();
  void wakePet();
  void sleepPet();
  void triggerSway();
  void triggerWalk();
  void stopWalk();
  void resetPet();
  void fadeImageTo(double opacity);

  QString title_;
  ScreenshotBubbleConfig config_;
  Callbacks callbacks_;
  std::unique_ptr<common::DelayScheduler> ownScheduler_;
  common::DelayScheduler* scheduler_;
  ScreenshotBubbleIcon icon_;
  QWidget* panel_ = nullptr;
  bool expandLeft_ = true;
  bool collapsed_ = true;

  bool hovered_ = false;
  bool dragging_ = false;
  bool pressed_ = false;
  QPointF pressPoint_;
  common::DelayScheduler::Id hoverTimer_ = 0, wakeTimer_ = 0, idleTimer_ = 0, storyTimer_ = 0, stepTimer_ = 0;
  bool steppingAlt_ = false;
  QVariantAnimation swayController_;
  QVariantAnimation walkController_;
  QVariantAnimation imageFade_;
  double sway_ = 0;
  double walk_ = 0;
  double imageOpacity_ = 0.5;
  ScreenshotBubblePetState petState_ = ScreenshotBubblePetState::sleeping;
};

}  // namespace app

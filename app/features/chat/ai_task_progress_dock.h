#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/chat/store/ai_task_progress.h"
#include "app/core/foundation/theme/theme_colors.h"
#include "app/shared/widgets/soft_shadow.h"

class QLabel;
class QToolButton;

namespace app {

// What the dock shows: the chat state's task progress and run flags, and the page's collapsed flag.
struct AiTaskProgressDockView {
  AiTaskProgress progress;
  bool collapsed = false;
  bool sending = false;
  bool paused = false;
};

struct AiTaskProgressDockActions {
  std::function<void()> onToggle;
  std::function<void()> onPause;
  std::function<void()> onResume;
  std::function<void()> onStop;
};

// Whether a task still has a step to run (its footer then offers pause and stop).
bool isTaskCancellable(const AiTaskProgress& progress);

// The progress of the running or last work task: percentage, bar and the steps on a timeline,
// with pause or resume and stop. Collapsed, it is only the bar and the toggle. It keeps nothing of
// its own: every view change builds its content again (the old content goes on the next turn of
// the loop, so a button may change the view from its own click).
class AiTaskProgressDock : public QWidget {
  Q_OBJECT
 public:
  AiTaskProgressDock(AiTaskProgressDockActions actions, QWidget* parent = nullptr);

  void setView(const AiTaskProgressDockView& view);
  const std::optional<AiTaskProgressDockView>& view() const { return view_; }

  // The parts tests and the pane read.
  QWidget* card() const { return card_; }
  QLabel* percentLabel() const { return percent_; }
  QToolButton* toggleButton() const { return toggle_; }
  QToolButton* pauseButton() const { return pause_; }  // "暂停" or "继续"; none without a footer
  QToolButton* stopButton() const { return stop_; }    // "停止" or the disabled "已停止"
  QStringList stepLabels() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void build();
  void buildCollapsed(QWidget* card);
  void buildExpanded(QWidget* card);
  QWidget* buildFooter(QWidget* parent);

  AiTaskProgressDockActions actions_;
  std::optional<AiTaskProgressDockView> view_;
  QWidget* content_ = nullptr;
  QWidget* card_ = nullptr;
  QLabel* percent_ = nullptr;
  QToolButton* toggle_ = nullptr;
  QToolButton* pause_ = nullptr;
  QToolButton* stop_ = nullptr;
  BoxShadowPainter shadow_;
};

// The 6 high bar with rounded ends: the track in the base background, the fill a left-to-right
// gradient of two accent shades as wide as the fraction.
class AiTaskProgressBar : public QWidget {
  Q_OBJECT
 public:
  AiTaskProgressBar(double fraction, QWidget* parent = nullptr);
  double fraction() const { return fraction_; }
  QSize sizeHint() const override { return {120, 6}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_;
};

// One step: its marker, 9 of space, the label and, when there is one, the detail under it.
class AiTaskStepRow : public QWidget {
  Q_OBJECT
 public:
  AiTaskStepRow(const AiTaskStep& step, const AppColorsScheme& colors, QWidget* parent = nullptr);
  const AiTaskStep& step() const { return step_; }
  QLabel* label() const { return label_; }
  QLabel* detail() const { return detail_; }

 private:
  AiTaskStep step_;
  QLabel* label_ = nullptr;
  QLabel* detail_ = nullptr;
};

}  // namespace app

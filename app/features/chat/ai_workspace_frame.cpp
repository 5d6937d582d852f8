#include "app/features/chat/ai_workspace_frame.h"

#include <QMouseEvent>
#include <QToolButton>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/core/chat/session/ai_chat_controller.h"
#include "app/shared/widgets/banded_paint.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr int kRailWidth = 210;
constexpr int kOverlayWidth = 250;

// Black at 45 % over the pane; a tap closes the overlay.
class Scrim : public QWidget {
 public:
  Scrim(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("ai-rail-scrim"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintInBands(painter, QRectF(rect()), [&] { painter.fillRect(rect(), QColor(0, 0, 0, int(0.45 * 255))); });
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

AiWorkspaceFrame::AiWorkspaceFrame(AiChatController& controller, AiDraftField* field, Actions actions, QWidget* parent)
    : QWidget(parent), controller_(controller), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("ai-workspace"));
  rail_ = new AiConversationRail(controller_, actions_.rail, this);
  pane_ = new AiConversationPane(controller_, field, actions_.onOpenRail, actions_.messages, this);
  scrim_ = new Scrim(actions_.onCloseRail, this);
  overlay_ = new QWidget(this);
  overlay_->setObjectName(QStringLiteral("ai-rail-overlay"));
  auto* overlayLayout = new QVBoxLayout(overlay_);
  overlayLayout->setContentsMargins(0, 0, 0, 0);
  AiConversationRail::Actions overlayActions = actions_.rail;
  overlayActions.onSelected = actions_.onCloseRail;
  overlayRail_ = new AiConversationRail(controller_, overlayActions, overlay_);
  overlayLayout->addWidget(overlayRail_);
  AiTaskProgressDockActions dock;
  dock.onToggle = actions_.onToggleTaskDock;
  dock.onPause = [this] { controller_.pauseTask(); };
  dock.onResume = [this] { controller_.resumeTask(); };
  dock.onStop = [this] { controller_.stop(); };
  pane_->setTaskDockActions(dock);
  sideDock_ = new AiTaskProgressDock(dock, this);
  sideDock_->hide();
  railWidth_ = new QVariantAnimation(this);
  railWidth_->setDuration(160);
  railWidth_->setEasingCurve(QEasingCurve::OutCubic);
  railWidth_->setStartValue(kRailWidth);
  railWidth_->setEndValue(kRailWidth);
  connect(railWidth_, &QVariantAnimation::valueChanged, this, [this] { place(); });
}

void AiWorkspaceFrame::setState(const AiChatState& state, const AiWorkspaceFlags& flags) {
  const bool collapseChanged = flags.railCollapsed != flags_.railCollapsed;
  flags_ = flags;
  const int target = flags_.railCollapsed ? 0 : kRailWidth;
  if (collapseChanged || target != railTarget_) {
    railTarget_ = target;
    railWidth_->stop();
    if (animationsDisabledFor(this)) {
      railWidth_->setStartValue(target);
    } else {
      railWidth_->setStartValue(railColumnWidth());
    }
    railWidth_->setEndValue(target);
    railWidth_->start();
  }
  rail_->setState(state);
  if (overlayShown()) overlayRail_->setState(state);
  const bool stepsShown = state.mode == AiChatMode::work && state.taskProgress && !state.taskProgress->steps.empty();
  const bool inColumn = stepsShown && wide() && !flags_.taskDockCollapsed;
  std::optional<AiTaskProgressDockView> layered;
  if (stepsShown) {
    const AiTaskProgressDockView view{.progress = *state.taskProgress,
                                      .collapsed = !inColumn && flags_.taskDockCollapsed,
                                      .sending = state.sending,
                                      .paused = state.taskRunStatus == AiTaskRunStatus::paused};
    if (inColumn) sideDock_->setView(view);
    else layered = view;
  }
  sideDock_->setVisible(inColumn);
  pane_->setState(state, {.showRailButton = !wide(), .expandedReasoning = flags_.expandedReasoning, .taskDock = layered});
  place();
}

AiTaskProgressDock* AiWorkspaceFrame::sideTaskDock() const { return sideDock_->isHidden() ? nullptr : sideDock_; }

bool AiWorkspaceFrame::overlayShown() const { return !wide() && flags_.railOverlayOpen; }

int AiWorkspaceFrame::railColumnWidth() const {
  if (!wide()) return 0;
  return railWidth_->state() == QAbstractAnimation::Running ? railWidth_->currentValue().toInt() : railTarget_;
}

void AiWorkspaceFrame::place() {
  const int railWidth = railColumnWidth();
  rail_->setVisible(railWidth > 0);
  rail_->setGeometry(0, 0, railWidth, height());
  const int column = sideDock_->isHidden() ? 0 : std::min(kTaskColumnWidth, std::max(0, width() - railWidth));
  pane_->setGeometry(railWidth, 0, width() - railWidth - column, height());
  sideDock_->setGeometry(width() - column, 0, column, height());
  const bool overlay = overlayShown();
  scrim_->setVisible(overlay);
  overlay_->setVisible(overlay);
  if (overlay) {
    scrim_->setGeometry(rect());
    overlay_->setGeometry(0, 0, std::min(kOverlayWidth, width()), height());
    scrim_->raise();
    overlay_->raise();
  }
}

void AiWorkspaceFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
  if (wide() != lastWide_) {
    lastWide_ = wide();
    pane_->railButton()->setVisible(!lastWide_);
    emit layoutChanged(lastWide_);
  }
}

}  // namespace app

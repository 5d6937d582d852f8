#include "app/features/capture/dock/capture_overlay_dock.h"

#include <QPointer>
#include <QWidget>

#include "app/core/capture/dock_workspace_controller.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/capture/dock/capture_dock.h"
#include "app/features/capture/dock/dock_config_popover.h"
#include "app/features/capture/dock/dock_width_grip.h"
#include "app/features/capture/widgets/overlay_glass.h"

namespace app {
namespace {

const QString kDockWidthKey = QStringLiteral("capture.dockWidth");

QWidget* spacer(QWidget* parent) {
  auto* widget = new QWidget(parent);
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  return widget;
}

}  // namespace

CaptureOverlayDock::CaptureOverlayDock(QWidget* page, DockWorkspaceController& workspaces, Prefs* prefs, Hooks hooks)
    : QObject(page), page_(page), workspaces_(workspaces), prefs_(prefs), hooks_(std::move(hooks)) {
  connect(&workspaces_, &DockWorkspaceController::stateChanged, this, [this] { relayout(); });
}

CaptureOverlayDock::~CaptureOverlayDock() = default;

DockConfigPopover* CaptureOverlayDock::popover() const { return popover_; }

bool CaptureOverlayDock::configuring() const { return workspaces_.state().configuring; }

QSizeF CaptureOverlayDock::overlaySize() const { return QSizeF(page_->size()); }

void CaptureOverlayDock::update(const CaptureOverlayDockInputs& inputs) {
  inputs_ = inputs;
  relayout();
}

void CaptureOverlayDock::afterFirstFrame() {
  workspaces_.closeConfiguring();
  loadDockWidth();
}

QCoro::Task<void> CaptureOverlayDock::loadDockWidth() {
  if (!prefs_) co_return;
  QPointer<CaptureOverlayDock> self(this);
  const std::optional<double> stored = co_await prefs_->getDouble(kDockWidthKey);
  if (!self || !stored) co_return;
  dockWidth_ = *stored;
  relayout();
}

void CaptureOverlayDock::selectionCleared() {
  if (configuring()) workspaces_.closeConfiguring();
  configPosition_.reset();
  configDragOrigin_.reset();
}

void CaptureOverlayDock::ensureWidgets() {
  if (dock_) return;
  dockGlassSpacer_ = spacer(nullptr);
  dockGlass_ = new OverlayGlass(dockGlassSpacer_, QMargins(), 8, OverlayGlass::kFill, OverlayGlass::kBorder, page_);
  dock_ = new CaptureDock(page_);
  grip_ = new DockWidthGrip(page_);
}

void CaptureOverlayDock::hideWidgets() {
  if (!dock_) return;
  dockGlass_->hide();
  dock_->hide();
  grip_->hide();
  dropPopover();
}

void CaptureOverlayDock::dropPopover() {
  // Its own close button may be what closed it: it goes after the tap returns.
  for (QWidget* widget : {static_cast<QWidget*>(popover_.data()), static_cast<QWidget*>(popoverGlass_.data())}) {
    if (!widget) continue;
    widget->hide();
    widget->deleteLater();
  }
  popover_ = nullptr;
  popoverGlass_ = nullptr;
}

void CaptureOverlayDock::relayout() {
  place();
  // After the placement: what follows the dock reads where it now is.
  if (configuring() != configuringShown_) {
    configuringShown_ = configuring();
    emit configuringChanged(configuringShown_);
  }
}

void CaptureOverlayDock::place() {
  const bool isConfiguring = configuring();
  if (!inputs_.selection) {
    placement_.reset();
    hideWidgets();
    return;
  }
  ensureWidgets();
  const DockWorkspace workspace = workspaces_.state().active();
  const bool cardShown = inputs_.parameterCardShown && !isConfiguring;
  const QRectF display = inputs_.display.isEmpty() ? QRectF(QPointF(), overlaySize()) : inputs_.display;
  placement_ = CaptureOverlayLayout::placeDockOn(display, *inputs_.selection, workspace, dockWidth_, cardShown);
  const QRect panel = placement_->rect.toRect();

  CaptureDockParams params;
  params.workspace = workspace;
  params.activeToolId = inputs_.activeToolId;
  params.configuring = isConfiguring;
  params.onItemTap = hooks_.onItemTap;
  params.onDrop = [this](const QString& dragged, const QString& target) { workspaces_.insertBefore(dragged, target); };
  params.onMore = [this] { workspaces_.toggleConfiguring(); };
  params.shortcutFor = hooks_.shortcutFor;
  params.nextStepEnabled = inputs_.nextStepEnabled;
  dock_->setParams(std::move(params));
  dockGlassSpacer_->setFixedSize(panel.size());
  dockGlass_->placePanel(panel.topLeft());
  dock_->setGeometry(panel);
  dockGlass_->show();
  dock_->show();
  dockGlass_->raise();
  dock_->raise();

  grip_->setVisible(placement_->resizable);
  if (placement_->resizable) {
    DockWidthGrip::Params grip;
    grip.width = placement_->rect.width();
    grip.minimum = placement_->minimumWidth;
    grip.maximum = placement_->maximumWidth;
    grip.onChanged = [this](double width) {
      dockWidth_ = width;
      relayout();
    };
    grip.onEnd = [this](double width) {
      dockWidth_ = width;
      if (prefs_) prefs_->setDouble(kDockWidthKey, width);  // not awaited: the drag is over
    };
    grip_->setParams(std::move(grip));
    grip_->setGeometry(panel.right() + 1 - DockWidthGrip::kWidth, panel.top() + DockWidthGrip::kInset,
                       DockWidthGrip::kWidth, panel.height() - 2 * DockWidthGrip::kInset);
    grip_->raise();
  }
  layoutPopover();
}

void CaptureOverlayDock::layoutPopover() {
  if (!configuring() || !placement_) return dropPopover();
  if (!popover_) {
    DockConfigPopoverParams params;
    params.showToast = hooks_.showToast;
    params.onDragStart = [this] { startConfigDrag(); };
    params.onDragUpdate = [this](QPointF delta) { updateConfigDrag(delta); };
    params.onDragEnd = [this] { endConfigDrag(); };
    popoverGlassSpacer_ = spacer(nullptr);
    popoverGlass_ = new OverlayGlass(popoverGlassSpacer_, QMargins(), 8, OverlayGlass::kFill, OverlayGlass::kBorder, page_);
    popover_ = new DockConfigPopover(workspaces_, std::move(params), page_);
    connect(popover_, &DockConfigPopover::contentChanged, this, [this] { layoutPopover(); });
  }
  const int width = int(placement_->rect.width());
  configSize_ = QSizeF(width, popover_->heightForWidth(width));
  const QRect rect = popoverRect().toRect();
  popoverGlassSpacer_->setFixedSize(rect.size());
  popoverGlass_->placePanel(rect.topLeft());
  popover_->setGeometry(rect);
  popoverGlass_->show();
  popover_->show();
  popoverGlass_->raise();
  popover_->raise();
}

QRectF CaptureOverlayDock::popoverRect() const {
  if (!placement_) return {};
  const double height = configSize_.height() > 0 ? configSize_.height() : CaptureOverlayLayout::kPopoverDefaultHeight;
  const QPointF at = configPosition_.value_or(CaptureOverlayLayout::renderedPopoverPosition(*placement_, height));
  return QRectF(at, QSizeF(placement_->rect.width(), height));
}

void CaptureOverlayDock::startConfigDrag() {
  const QRectF current = popoverRect();
  configDragOrigin_ = CaptureOverlayLayout::clampPopoverPosition(current.topLeft(), overlaySize(), current.size());
}

void CaptureOverlayDock::updateConfigDrag(QPointF delta) {
  if (!configDragOrigin_) return;
  const QSizeF size = popoverRect().size();
  configDragOrigin_ = CaptureOverlayLayout::clampPopoverPosition(*configDragOrigin_ + delta, overlaySize(), size);
  if (configPosition_ == configDragOrigin_) return;
  configPosition_ = configDragOrigin_;
  layoutPopover();
}

void CaptureOverlayDock::endConfigDrag() { configDragOrigin_.reset(); }

}  // namespace app

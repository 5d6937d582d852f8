#include "app/features/capture/dock/capture_overlay_layout.h"

#include <algorithm>

#include "app/features/capture/dock/capture_dock.h"

namespace app {
namespace {

constexpr double kEdge = 12;
constexpr double kSelectionGap = 24;
constexpr double kInset = 8;

}  // namespace

double CaptureOverlayLayout::centeredLeft(double width, double overlayWidth) {
  if (overlayWidth <= 0 || width <= 0) return kEdge;
  return std::clamp((overlayWidth - width) / 2, kEdge, std::max(overlayWidth - width - kEdge, kEdge));
}

CaptureDockPlacement CaptureOverlayLayout::placeDock(QSizeF overlay, const QRectF& selection,
                                                     const DockWorkspace& workspace, std::optional<double> dockWidth,
                                                     bool parameterCardShown) {
  const double W = overlay.width();
  const double H = overlay.height();
  const double maximum = std::min(W - 24, 1400.0);
  const double minimum = std::min(maximum, 360.0);
  const double fit = std::min(std::max(CaptureDock::normalWidthFor(workspace), minimum), maximum);
  const bool compact = workspace.compactMode;
  // std::clamp needs low <= high; with a tiny overlay the bounds cross and the lower one wins.
  auto clampTo = [](double value, double low, double high) { return std::max(low, std::min(value, high)); };
  const double width = compact ? std::min(maximum, CaptureDock::compactWidthFor(workspace))
                               : clampTo(dockWidth.value_or(std::min(maximum, 1040.0)), minimum, fit);
  const double height = CaptureDock::heightFor(compact);

  CaptureDockPlacement out;
  out.blockHeight = height + (parameterCardShown ? kParameterCardBlock : 0);
  const double left = centeredLeft(width, W);
  double top = selection.bottom() + kSelectionGap;
  if (top + out.blockHeight > H - kInset) {
    top = selection.top() - kSelectionGap - out.blockHeight;
    if (top < kInset) top = H - out.blockHeight - kInset;
  }
  out.rect = QRectF(left, top, width, height);
  out.popoverBelow = top + out.blockHeight + kInset + kPopoverDefaultHeight <= H;
  out.resizable = !compact;
  out.minimumWidth = minimum;
  out.maximumWidth = clampTo(W - left - kEdge, minimum, fit);
  return out;
}

CaptureDockPlacement CaptureOverlayLayout::placeDockOn(const QRectF& display, const QRectF& selection,
                                                       const DockWorkspace& workspace, std::optional<double> dockWidth,
                                                       bool parameterCardShown) {
  const QPointF origin = display.topLeft();
  CaptureDockPlacement out =
      placeDock(display.size(), selection.translated(-origin), workspace, dockWidth, parameterCardShown);
  out.rect.translate(origin);
  return out;
}

QPointF CaptureOverlayLayout::renderedPopoverPosition(const CaptureDockPlacement& dock, double popoverHeight) {
  const QRectF& r = dock.rect;
  return {r.left(), dock.popoverBelow ? r.top() + r.height() + kInset : r.top() - popoverHeight - kInset};
}

QPointF CaptureOverlayLayout::clampPopoverPosition(QPointF position, QSizeF overlay, QSizeF popover) {
  const double x = std::clamp(position.x(), kInset, std::max(overlay.width() - popover.width() - kInset, kInset));
  const double y = std::clamp(position.y(), kInset, std::max(overlay.height() - popover.height() - kInset, kInset));
  return {x, y};
}

}  // namespace app

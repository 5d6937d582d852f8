#include "app/features/capture/capture_overlay_page.h"

#include <QTimer>

#include "app/core/capture/capture_errors.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/features/capture/capture_controller.h"
#include "app/features/capture/pin/desktop_pin_window.h"
#include "app/features/capture/pin/pinned_snapshot_card.h"
#include "app/features/capture/pin/pinned_snapshot_menu.h"
#include "common/log.h"
#include "platform/plugins/clipboard/clipboard.h"

// The overlay page's pinned snapshot: pinning, the card's moves, its menu and its actions.
namespace app {

void CaptureOverlayPage::setPinnedSnapshot(std::optional<PinnedSnapshot> snapshot, bool active) {
  pinnedSnapshot_ = std::move(snapshot);
  pinnedSnapshotActive_ = pinnedSnapshot_ && active;
  if (!pinnedSnapshot_) {
    delete pinCard_;
    pinCard_ = nullptr;
    return;
  }
  if (!pinCard_) {
    PinnedSnapshotCardActions actions;
    actions.activate = [this] { setPinnedSnapshot(pinnedSnapshot_, true); };
    actions.deactivate = [this] { setPinnedSnapshot(pinnedSnapshot_, false); };
    // Later: the card that asks is the one that goes.
    actions.unpin = [this] { QTimer::singleShot(0, this, [this] { unpinSnapshot(); }); };
    actions.openMenu = [this](QPoint global) { showPinnedSnapshotMenu(global); };
    actions.move = [this](QPointF offset) { movePinnedSnapshot(offset); };
    actions.resize = [this](QPointF offset) { resizePinnedSnapshot(offset); };
    pinCard_ = new PinnedSnapshotCard(std::move(actions), this);
  }
  pinCard_->present(sourceImage_, QSizeF(size()), *pinnedSnapshot_, pinnedSnapshotActive_);
  // While the page still covers the desktop: where the card is on it, for the pin it leaves.
  pinnedFrame_ = QRect(mapToGlobal(pinnedSnapshot_->cardRect.topLeft().toPoint()), pinnedSnapshot_->cardRect.size().toSize());
  try {
    const CapturePixelRect pixels = mapping().selectionToPixelRect(pinnedSnapshot_->sourceRect);
    pinnedPixels_ = QRect(pixels.x, pixels.y, pixels.width, pixels.height);
  } catch (const std::exception&) {
    pinnedPixels_ = QRect();  // the desktop is still decoding
  }
}

void CaptureOverlayPage::leaveDesktopPin() {
  if (!pinnedSnapshot_ || sourceImage_.isNull() || pinnedFrame_.isEmpty()) return;
  QRect pixels = pinnedPixels_;
  if (pixels.isEmpty()) {
    try {
      const CapturePixelRect p = mapping().selectionToPixelRect(pinnedSnapshot_->sourceRect);
      pixels = QRect(p.x, p.y, p.width, p.height);
    } catch (const std::exception& e) {
      common::debugLog("capture", QStringLiteral("the pinned region is not kept: ") + captureErrorText(e));
      return;
    }
  }
  (new DesktopPinWindow(sourceImage_.copy(pixels), pinnedFrame_, controller_))->show();
}

void CaptureOverlayPage::pinSelection() {
  if (!selection_) {
    showToast(QStringLiteral("请先拖出选区。"));
    return;
  }
  setPinnedSnapshot(PinnedSnapshot{*selection_, *selection_}, true);
  // The card first lies exactly over the selection: without a word nothing seems to happen.
  showToast(QStringLiteral("已贴图：拖动移动，双击取消；截图结束后仍留在桌面。"));
}

void CaptureOverlayPage::movePinnedSnapshot(QPointF offset) {
  if (!pinnedSnapshot_) return;
  setPinnedSnapshot(pinnedSnapshot_->withCardRect(pinnedSnapshotMovedRect(pinnedSnapshot_->cardRect, offset, QSizeF(size()))),
                    true);
}

void CaptureOverlayPage::resizePinnedSnapshot(QPointF offset) {
  if (!pinnedSnapshot_) return;
  setPinnedSnapshot(
      pinnedSnapshot_->withCardRect(pinnedSnapshotResizedRect(pinnedSnapshot_->cardRect, offset, QSizeF(size()))), true);
}

void CaptureOverlayPage::showPinnedSnapshotMenu(QPoint globalPosition) {
  if (!pinnedSnapshot_) return;
  setPinnedSnapshot(pinnedSnapshot_, true);
  QWidget* area = window();
  if (!area) return;
  const QPointF corner = pinnedSnapshotContextMenuOffset(QPointF(area->mapFromGlobal(globalPosition)), QSizeF(area->size()));
  QPointer<CaptureOverlayPage> self(this);
  new PinnedSnapshotMenu(area, corner, [self](std::optional<PinnedSnapshotMenuAction> action) {
    if (!self || !action) return;
    switch (*action) {
      case PinnedSnapshotMenuAction::unpin: self->unpinSnapshot(); break;
      case PinnedSnapshotMenuAction::copy: self->copyPinnedSnapshot(); break;
      case PinnedSnapshotMenuAction::edit: self->editPinnedSnapshot(); break;
    }
    self->setFocus(Qt::PopupFocusReason);
  });
}

QCoro::Task<void> CaptureOverlayPage::copyPinnedSnapshot() {
  const std::optional<QString> path = controller_.state().imagePath;
  if (!pinnedSnapshot_ || !path || sourceImage_.isNull()) co_return;
  QPointer<CaptureOverlayPage> self(this);
  CaptureController* controller = &controller_;
  const QRectF region = pinnedSnapshot_->sourceRect;
  const CaptureImageMapping map = mapping();
  try {
    // The region's own pixels at full size, whatever the card's size, and no marks.
    const QByteArray png = co_await controller->screens().cropToPng(*path, region, map);
    if (!self) co_return;
    common::Expected<void> copied;
    platform::Clipboard* clipboard = controller->clipboard();
    if (!clipboard || !(copied = clipboard->setPng(png)))
      throw CaptureError(copied ? QStringLiteral("剪贴板不可用") : copied.error().message);
    showToast(QStringLiteral("已复制贴图原图。"));
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("pinned copy failed: ") + captureErrorText(e));
    if (self) showToast(QStringLiteral("复制贴图失败：") + captureErrorText(e), true);
  }
}

void CaptureOverlayPage::editPinnedSnapshot() {
  if (!pinnedSnapshot_) return;
  // What the card shows: the pinned region, wherever the card has been moved since.
  setSelection(pinnedSnapshot_->sourceRect);
  annotations_->leaveTools();
  setPinnedSnapshot(pinnedSnapshot_, false);
}

void CaptureOverlayPage::unpinSnapshot() { setPinnedSnapshot(std::nullopt, false); }

}  // namespace app

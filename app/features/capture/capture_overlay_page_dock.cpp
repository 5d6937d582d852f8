// The overlay page's dock: what a tap on each item does, and the hand-off of the selection to a
// tool window.
#include <QPointer>

#include "app/core/capture/capture_errors.h"
#include "app/core/capture/dock_catalog.h"
#include "app/core/capture/dock_workspace_controller.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/features/capture/capture_controller.h"
#include "app/features/capture/capture_overlay_page.h"
#include "app/features/capture/dock/capture_overlay_dock.h"
#include "common/log.h"

namespace app {
namespace {

const QString kNoToolSelection = QStringLiteral("请先拖出需要处理的选区。");
const QString kNoPicker = QStringLiteral("取色器无法打开：");

}  // namespace

void CaptureOverlayPage::updateDock() {
  if (!dock_) return;
  CaptureOverlayDockInputs inputs;
  inputs.selection = selection_;
  inputs.display = focusedDisplayArea();
  inputs.activeToolId = annotations_->activeToolId();
  inputs.nextStepEnabled = controller_.coordinator().captureRequester().has_value();
  inputs.parameterCardShown = contextBarWanted();
  dock_->update(inputs);
  // The card sits under the dock.
  layoutContextCard();
}

void CaptureOverlayPage::onDockItemTap(const QString& id) {
  if (!dock_) return;
  DockWorkspaceController& workspaces = dock_->workspaces();
  const DockWorkspaceState& state = workspaces.state();
  if (state.configuring) {
    // The dock keeps at least one item, and the fixed ones always.
    if (!DockCatalog::fixedIds().contains(id) && state.active().order.size() > 1) workspaces.removeVisible(id);
    return;
  }
  ToolWindowCaptureCoordination& coordinator = controller_.coordinator();
  if (id == QLatin1String("copy")) return confirm();
  if (id == QLatin1String("save")) return void(saveSelection());
  if (id == QLatin1String("undo")) return annotations_->undo();
  if (id == QLatin1String("redo")) return annotations_->redo();
  if (id == QLatin1String("next-step")) {
    // Only a capture a tool window asked for has a next step: the tool receives it.
    if (coordinator.captureRequester()) confirm();
    return;
  }
  if (id == QLatin1String("pin-desktop")) return pinSelection();
  if (id == QLatin1String("close")) return cancel();
  if (id == QLatin1String("ocr"))
    return void(handOff(DesktopWindowKind::ocr, controller_.dockTimings().beginOcr(), std::nullopt));
  if (id == QLatin1String("translate")) {
    const QString parent = controller_.dockTimings().beginTranslation(std::nullopt, false);
    return void(handOff(DesktopWindowKind::translation, std::nullopt, parent));
  }
  if (id == QLatin1String("ai")) return void(handOff(DesktopWindowKind::aiChat, std::nullopt, std::nullopt));
  if (id == QLatin1String("edit")) return void(handOff(DesktopWindowKind::annotationEditor, std::nullopt, std::nullopt));
  if (id == QLatin1String("color")) return void(openColorPicker());
  const std::optional<DockItemDefinition> item = DockCatalog::itemFor(id);
  if (item && item->kind == DockItemKind::annotation) toggleTool(id);
}

QCoro::Task<void> CaptureOverlayPage::openColorPicker() {
  CaptureController* controller = &controller_;
  QPointer<CaptureOverlayPage> self(this);
  try {
    co_await controller->openColorPicker();
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("opening the colour picker: ") + captureErrorText(e));
    // A picker that did not paint in time is open all the same; one that could not be pushed
    // left the overlay as it was.
    if (self && controller->phase() == CapturePhase::overlay) self->showToast(kNoPicker + captureErrorText(e), true);
  }
}

void CaptureOverlayPage::pickAnnotationColor(AnnotationColorPickerRequest request) {
  try {
    controller_.pickAnnotationColor(std::move(request));
  } catch (const std::exception& e) {
    showToast(kNoPicker + captureErrorText(e), true);
  }
}

QCoro::Task<void> CaptureOverlayPage::handOff(DesktopWindowKind kind, std::optional<QString> dockRequestId,
                                              std::optional<QString> parentRequestId) {
  try {
    co_await openToolWindow(kind, dockRequestId, parentRequestId);
  } catch (const std::exception& e) {
    // The overlay has already closed: there is no page left to tell.
    common::debugLog("capture", QStringLiteral("opening the tool window failed: ") + captureErrorText(e));
  }
}

QCoro::Task<void> CaptureOverlayPage::openToolWindow(DesktopWindowKind kind, std::optional<QString> dockRequestId,
                                                     std::optional<QString> parentRequestId) {
  ToolWindowCaptureCoordination& coordinator = controller_.coordinator();
  DockRequestTimings& timings = controller_.dockTimings();
  auto cancelRequests = [&timings, dockRequestId, parentRequestId] {
    if (dockRequestId) timings.cancelOcr(*dockRequestId);
    if (parentRequestId) timings.cancelTranslation(*parentRequestId);
  };
  CaptureController* controller = &controller_;
  const std::optional<QString> path = controller->state().imagePath;
  if (!path || !selection_) {
    cancelRequests();
    showToast(kNoToolSelection);
    co_return;
  }
  const QRectF selection = *selection_;
  QPointer<CaptureOverlayPage> self(this);
  // The grab's pixels are normally in memory already; otherwise they come from the file.
  if (sourceImage_.isNull() || sourcePath_ != *path) co_await loadImageFromFile(*path);
  if (!self || controller->state().imagePath != path) {
    cancelRequests();
    co_return;
  }
  if (sourceImage_.isNull() || sourcePath_ != *path) {
    cancelRequests();
    showToast(QStringLiteral("截图加载失败，请重新截图。"), true);
    co_return;
  }
  const CaptureImageMapping map = mapping();
  QString cropPath;
  try {
    // The plain frozen desktop: marks drawn on the overlay stay out of the tool's image.
    cropPath = co_await controller->screens().createTemporaryCrop(*path, selection, map);
  } catch (const std::exception& e) {
    cancelRequests();
    if (self) showToast(QStringLiteral("生成选区图片失败：") + captureErrorText(e), true);
    co_return;
  }
  common::Json payload = common::Json::object();
  if (dockRequestId) payload["dockRequestId"] = dockRequestId->toStdString();
  if (parentRequestId) {
    payload["parentRequestId"] = parentRequestId->toStdString();
    if (kind == DesktopWindowKind::translation) payload["translationRequestId"] = parentRequestId->toStdString();
  }
  ToolTransferCodec::CaptureOptions options;
  if (kind == DesktopWindowKind::aiChat) options.text = QStringLiteral("请分析当前截图。");
  options.modulePayload = std::move(payload);
  const CapturePixelRect pixels = map.selectionToPixelRect(selection);
  ToolTransfer transfer =
      ToolTransferCodec::fromCapture(kind, cropPath, pixels.width, pixels.height, std::move(options));
  if (!self) {
    cancelRequests();
    co_return;
  }
  co_await controller->leaveOverlayForToolWindow();
  try {
    co_await coordinator.openCapturedTransfer(std::move(transfer));
  } catch (...) {
    cancelRequests();
    throw;
  }
}

}  // namespace app

// The main window's calls to a group window, transfers, module snapshots and applied groups. The
// tools' own names are added by their sessions; a name nobody added changes nothing and answers null.
#include <algorithm>

#include <qcoro/qcorotimer.h>

#include "app/core/agent/tools/ai_agent_window_answer_codec.h"
#include "app/core/annotation/color_sample.h"
#include "app/core/agent/visual/ai_agent_visual_hubs.h"
#include "app/core/color/color_picker_controller.h"
#include "app/core/agent/visual/ai_agent_visual_ocr.h"
#include "app/core/foundation/messaging/immediate_messages.h"
#include "app/core/foundation/theme/theme_messages.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/tool_windows/groups/tool_window_geometry.h"
#include "app/core/tool_windows/coordinator/tool_window_message_context.h"
#include "app/shared/tool_session/tool_session_codec.h"
#include "app/tool_group_window_page/tool_group_window_page.h"
#include "app/core/color/color_messages.h"
#include "app/core/foundation/messaging/typed_handler.h"
#include "app/core/ocr/ocr_messages.h"
#include "app/core/tool_windows/global_color_pick_messages.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "app/core/translation/translation_messages.h"
#include "app/core/annotation/color_sample_codec.h"
#include "common/log.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {

using common::Json;

QCoro::Task<Json> ToolGroupWindowPage::handleMainMessage(QString method, Json arguments) {
  MessageContext call = messageContextOf(ToolWindowMessageCodec::decode(method, std::move(arguments)));
  co_return co_await messages_.dispatch(std::move(call));
}

void ToolGroupWindowPage::addMainMessages() {
  MessageRegistry& r = messages_;
  r.add(kToolWindowThemeChangedMessage, [this](ToolWindowThemeChange change) -> QCoro::Task<void> {
    if (d_.theme) d_.theme->apply(change.theme);
    co_return;
  });
  r.add(kToolWindowAppearanceChangedMessage,
        [this](ToolWindowAppearanceChange change) { return applyAppearance(change.appearance); });
  r.add(kAgentOcrResultMessage, [this](AgentToolWindowResult result) -> QCoro::Task<void> {
    if (result.agentRequestId && d_.visualOcr)
      d_.visualOcr->complete(*result.agentRequestId, decodeAiAgentWindowAnswer(std::move(result.wireMap)));
    co_return;
  });
  r.add(kAgentTranslationResultMessage, [this](AgentToolWindowResult result) -> QCoro::Task<void> {
    if (result.agentRequestId && d_.visualTranslation)
      d_.visualTranslation->complete(*result.agentRequestId, decodeAiAgentWindowAnswer(std::move(result.wireMap)));
    co_return;
  });
  r.add(kOcrStatus, [this](OcrStatusChange change) -> QCoro::Task<void> {
    if (d_.ocrStatusChanged) d_.ocrStatusChanged(change);
    co_return;
  });
  r.add(kTranslationStatus, [this](TranslationStatusChange change) -> QCoro::Task<void> {
    if (d_.translationStatusChanged) d_.translationStatusChanged(change);
    co_return;
  });
  r.add(kToolWindowTransferMessage, [this](ToolWindowTransferDelivery delivery) -> QCoro::Task<void> {
    if (delivery.transfer) co_await applyTransfer(std::move(*delivery.transfer));
  });
  r.add(kToolWindowCaptureCancelledMessage, [this](ToolWindowCaptureCancelled) -> QCoro::Task<void> {
    if (d_.visualCapture) d_.visualCapture->fail(QString::fromUtf8("截图操作已取消"));
    co_return;
  });
  r.add(kToolWindowGroupApplyStateMessage, [this](ToolWindowGroupApplyState request) -> QCoro::Task<ToolWindowGroupApplied> {
    const std::optional<ToolWindowGroup> group = request.group;
    restoreSnapshots(request.snapshots.value_or(Json()), group);
    const std::int64_t revision = request.group.revision();
    co_await applyGroup(std::move(request.group));
    co_return ToolWindowGroupApplied{true, revision};
  });
  r.add(kToolWindowGroupSnapshotRequestedMessage, [this](ToolWindowGroupSnapshotRequest request) -> QCoro::Task<ToolWindowGroupSnapshots> {
    co_return snapshotsFor(request.tabIds);
  });
  r.add(kToolWindowGroupDestroyMessage, [this]() -> QCoro::Task<ToolWindowHideReply> {
    const auto alive = alive_;
    platform::WindowManager* wm = d_.windowManager;
    co_await flushAnnotationSession();
    if (!*alive) co_return ToolWindowHideReply{true};
    wm->hide();
    wm->setPreventClose(false);
    const bool visible = wm->isVisible();
    start(destroyWithRetry(), "destroy");
    co_return ToolWindowHideReply{!visible};
  });
  r.add(kToolWindowGroupPresentMessage, [this]() -> QCoro::Task<ToolWindowVisibility> {
    const auto alive = alive_;
    platform::WindowManager* wm = d_.windowManager;
    wm->setAlwaysOnTop(group_.pinned());
    wm->show();
    wm->focus();
    const bool visible = co_await waitForWindowVisibility(true);
    if (!*alive) co_return ToolWindowVisibility{false, std::nullopt};
    co_return ToolWindowVisibility{visible, wm->isAlwaysOnTop()};
  });
  r.add(kToolWindowGroupEnsurePinnedMessage, [this]() -> QCoro::Task<ToolWindowVisibility> {
    d_.windowManager->setAlwaysOnTop(group_.pinned());
    co_return windowState();
  });
  r.add(kToolWindowGroupVisibilityRequestedMessage, [this]() -> QCoro::Task<ToolWindowVisibility> { co_return windowState(); });
  r.add(kToolWindowGroupHideMessage, [this]() -> QCoro::Task<ToolWindowHideReply> {
    d_.windowManager->hide();
    const bool hidden = co_await waitForWindowVisibility(false);
    co_return ToolWindowHideReply{hidden};
  });
  r.add(kColorPaletteSetSamplingMessage, [this](ColorPaletteSamplingRequest request) -> QCoro::Task<void> {
    if (d_.palette) d_.palette->setSampling(request.sampling);
    co_return;
  });
  r.add(kColorPaletteAddSampleMessage, [this](ColorPaletteSampleRequest request) -> QCoro::Task<void> {
    if (d_.palette && request.sample) d_.palette->add(std::move(*request.sample));
    co_return;
  });
  // The colours as the palette's session holds them.
  r.add(kColorPaletteListSamplesMessage, [this]() -> QCoro::Task<ColorSampleList> {
    const Json state = toJson(d_.sessions->of(DesktopWindowKind::colorPalette).exportSession());
    co_return kColorPaletteListSamplesMessage.reply.decode(state.value("samples", Json::array()));
  });
  r.add(kToolWindowGroupMergePreviewMessage, [this](ToolWindowMergePreview preview) -> QCoro::Task<void> {
    if (preview.visible) {
      mergePreviewVisible_ = *preview.visible;
      rebuild();
    }
    co_return;
  });
  r.add(kColorPickerGlobalSamplePickedMessage, [this](GlobalColorSamplePicked picked) -> QCoro::Task<void> {
    if (!picked.sampleMap.is_object()) co_return;
    // A sample that does not read as one is refused before an agent takes it; the agent hears why
    // at once instead of waiting for a colour that never comes.
    if (!picked.sample) {
      const QString reason = picked.unreadable.value_or(QString());
      if (d_.visualColor) d_.visualColor->fail(reason);
      throw ColorSampleFormatError(reason.toStdString());
    }
    if (d_.visualColor) {
      Json result = {{"ok", true}};
      result.update(picked.sampleMap);
      d_.visualColor->complete(decodeAiAgentWindowAnswer(std::move(result)));
    }
    globalColorSample_ = colorSampleJson(*picked.sample);
  });
}

ToolWindowVisibility ToolGroupWindowPage::windowState() const {
  const platform::WindowManager* wm = d_.windowManager;
  return {wm->isVisible() && !wm->isMinimized(), wm->isAlwaysOnTop()};
}

QCoro::Task<bool> ToolGroupWindowPage::waitForWindowVisibility(bool expected) {
  const auto alive = alive_;
  for (int pause = 0; pause < d_.visibilityPauses; ++pause) {
    if (d_.windowManager->isVisible() == expected) co_return true;
    co_await QCoro::sleepFor(d_.visibilityPause);
    if (!*alive) co_return false;
  }
  co_return d_.windowManager->isVisible() == expected;
}

QCoro::Task<void> ToolGroupWindowPage::applyAppearance(ToolWindowAppearance appearance) {
  const ToolWindowAppearance previous = d_.appearance->value();
  std::function<QCoro::Task<void>()> mutation = [this, appearance] {
    return runNow([this, appearance] { d_.appearance->apply(appearance); });
  };
  const auto alive = alive_;
  try {
    co_await renderFirstFrame(std::move(mutation));
  } catch (...) {
    if (*alive) d_.appearance->apply(previous);
    throw;
  }
}

QCoro::Task<void> ToolGroupWindowPage::applyTransfer(ToolTransfer transfer) {
  common::debugLog("tool-group", QString::fromUtf8("transfer for %1: %2")
                                     .arg(desktopWindowKindName(transfer.target),
                                          transfer.input ? transfer.input->path : QString::fromUtf8("no input")));
  // A capture an agent waited for arrives as a transfer to its AI chat.
  if (transfer.target == DesktopWindowKind::aiChat && d_.visualCapture) d_.visualCapture->complete(transfer);
  ToolSession& session = d_.sessions->of(transfer.target);
  if (transfer.target == DesktopWindowKind::colorPalette) {
    const auto state = transfer.modulePayload.find("moduleState");
    if (state == transfer.modulePayload.end() || !state->is_object()) co_return;
    Json restored = *state;
    if (transfer.history) restored["history"] = toJson(*transfer.history);
    if (d_.openPaletteRecord) co_await d_.openPaletteRecord(std::move(restored));
    else session.restoreSession(ToolSessionSnapshot{std::move(restored)});
    co_return;
  }
  QCoro::Task<void> accepting = session.acceptTransfer(std::move(transfer));
  co_await std::move(accepting);
}

bool ToolGroupWindowPage::canTransfer(DesktopWindowKind kind) const { return d_.sessions->of(kind).canTransfer(); }

void ToolGroupWindowPage::restoreSnapshots(const Json& snapshots, const std::optional<ToolWindowGroup>& group) {
  if (!snapshots.is_object()) return;
  for (const ToolTabRef& tab : (group ? *group : group_).tabs()) {
    const auto entry = snapshots.find(tab.id.toStdString());
    if (entry == snapshots.end()) continue;
    if (const auto snapshot = toolSessionSnapshotFromJson(*entry)) d_.sessions->of(tab.kind).restoreSession(*snapshot);
  }
}

ToolWindowGroupSnapshots ToolGroupWindowPage::snapshotsFor(const std::optional<std::vector<QString>>& tabIds) const {
  ToolWindowGroupSnapshots snapshots;
  for (const ToolTabRef& tab : group_.tabs()) {
    const bool requested = !tabIds || std::find(tabIds->begin(), tabIds->end(), tab.id) != tabIds->end();
    if (requested && canTransfer(tab.kind)) snapshots.snapshots.emplace_back(tab.id, toJson(d_.sessions->of(tab.kind).exportSession()));
  }
  return snapshots;
}

QCoro::Task<void> ToolGroupWindowPage::applyGroup(ToolWindowGroup group) {
  const auto alive = alive_;
  const QSizeF size = clampSizeFor(group, group.bounds().size());
  const QRectF requested(group.bounds().topLeft(), size);
  const platform::Display display = displayFor(requested, group.displayId());
  const QRect work = display.workArea.isEmpty() ? display.bounds : display.workArea;
  const QSizeF minimum = minimumSizeFor(group);
  const QRectF bounds = clampToolWindowBoundsToWorkArea(
      QRectF(group.bounds().topLeft(), fitToolWindowSizeToWorkArea(size, minimum, QSizeF(work.size()))), QRectF(work));
  platform::WindowManager* wm = d_.windowManager;
  wm->setMinimumSize(fitToolWindowSizeToWorkArea(minimum, minimum, QSizeF(work.size())).toSize());
  wm->setMaximumSize(maximumSizeFor(group).toSize());
  wm->setBounds(bounds.toRect());
  wm->setAlwaysOnTop(group.pinned());
  const ToolWindowGroup kept = group_;
  const bool keptPreview = mergePreviewVisible_;
  const ToolWindowGroup applied = group.copyWith({.bounds = bounds, .displayId = display.id});
  std::function<QCoro::Task<void>()> mutation = [this, applied] {
    return runNow([this, applied] {
      group_ = applied;
      mergePreviewVisible_ = false;
      rebuild();
    });
  };
  // Locals stay outside the try block: the compiler destroys those inside it twice after a suspension.
  try {
    co_await renderFirstFrame(std::move(mutation));
  } catch (...) {
    if (*alive) {
      group_ = kept;
      mergePreviewVisible_ = keptPreview;
      rebuild();
    }
    throw;
  }
}

}  // namespace app

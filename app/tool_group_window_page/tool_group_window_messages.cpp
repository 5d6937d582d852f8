// The main window's calls to a group window, transfers, module snapshots and applied groups. The
// tools' own names are added by their sessions; a name nobody added changes nothing and answers null.
#include <qcoro/qcorotimer.h>

#include "app/core/agent/tools/ai_agent_window_answer_codec.h"
#include "app/core/annotation/color_sample.h"
#include "app/core/agent/visual/ai_agent_visual_hubs.h"
#include "app/core/color/color_picker_controller.h"
#include "app/core/agent/visual/ai_agent_visual_ocr.h"
#include "app/core/foundation/messaging/immediate_messages.h"
#include "app/core/foundation/theme/theme_messages.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance_messages.h"
#include "app/core/tool_windows/groups/tool_window_geometry.h"
#include "app/core/tool_windows/coordinator/tool_window_message_context.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "app/shared/tool_session/tool_session_codec.h"
#include "app/tool_group_window_page/tool_group_window_page.h"
#include "app/core/color/color_messages.h"
#include "app/core/foundation/messaging/typed_handler.h"
#include "app/core/ocr/ocr_messages.h"
#include "app/core/tool_windows/tool_windows_message_names.h"
#include "app/core/translation/translation_messages.h"
#include "app/core/annotation/color_sample_codec.h"
#include "common/log.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {

using common::Json;

namespace {

// The agent request id a result names, when it is a non-empty text.
std::optional<QString> agentRequestId(const Json& payload) {
  const auto id = payload.find("agentRequestId");
  if (id == payload.end() || !id->is_string() || id->get<std::string>().empty()) return std::nullopt;
  return QString::fromStdString(id->get<std::string>());
}

}  // namespace

QCoro::Task<Json> ToolGroupWindowPage::handleMainMessage(QString method, Json arguments) {
  MessageContext call = messageContextOf(ToolWindowMessageCodec::decode(method, std::move(arguments)));
  co_return co_await messages_.dispatch(std::move(call));
}

void ToolGroupWindowPage::addMainMessages() {
  MessageRegistry& r = messages_;
  r.add(kToolWindowThemeChanged, noticeHandler([this](const Json& p) {
          if (d_.theme) d_.theme->apply(p);
        }));
  r.add(kToolWindowAppearanceChanged, [this](MessageContext call) -> QCoro::Task<Json> {
    co_await applyAppearance(call.payload.value("appearance", Json()));
    co_return Json();
  });
  r.add(kAgentOcrResult, noticeHandler([this](const Json& p) {
          if (const auto id = agentRequestId(p); id && d_.visualOcr)
            d_.visualOcr->complete(*id, decodeAiAgentWindowAnswer(p));
        }));
  r.add(kAgentTranslationResult, noticeHandler([this](const Json& p) {
          if (const auto id = agentRequestId(p); id && d_.visualTranslation)
            d_.visualTranslation->complete(*id, decodeAiAgentWindowAnswer(p));
        }));
  r.add(kOcrStatus, [this](OcrStatusChange change) -> QCoro::Task<void> {
    if (d_.ocrStatusChanged) d_.ocrStatusChanged(change);
    co_return;
  });
  r.add(kTranslationStatus, [this](TranslationStatusChange change) -> QCoro::Task<void> {
    if (d_.translationStatusChanged) d_.translationStatusChanged(change);
    co_return;
  });
  r.add(kToolWindowTransfer, [this](MessageContext call) -> QCoro::Task<Json> {
    const Json& p = call.payload;
    const Json value = p.contains("transfer") ? p["transfer"] : p;
    if (auto transfer = toolTransferFromJson(value)) co_await applyTransfer(std::move(*transfer));
    co_return Json();
  });
  r.add(kToolWindowCaptureCancelled, noticeHandler([this](const Json&) {
          if (d_.visualCapture) d_.visualCapture->fail(QString::fromUtf8("截图操作已取消"));
        }));
  r.add(kToolWindowGroupApplyState, [this](MessageContext call) -> QCoro::Task<Json> {
    const Json& p = call.payload;
    std::optional<ToolWindowGroup> group = toolWindowGroupFromJson(p.value("group", Json()));
    if (!group) throw ChannelError(QString::fromUtf8("INVALID_TOOL_WINDOW_GROUP"), QString::fromUtf8("the group record cannot be read"));
    restoreSnapshots(p.value("snapshots", Json()), group);
    const std::int64_t revision = group->revision();
    co_await applyGroup(std::move(*group));
    co_return Json{{"applied", true}, {"revision", revision}};
  });
  r.add(kToolWindowGroupSnapshotRequested, immediateHandler([this](const Json& p) {
          return Json{{"snapshots", snapshotsFor(p.value("tabIds", Json()))}};
        }));
  r.add(kToolWindowGroupDestroy, [this](MessageContext) -> QCoro::Task<Json> {
    const auto alive = alive_;
    platform::WindowManager* wm = d_.windowManager;
    co_await flushAnnotationSession();
    if (!*alive) co_return Json{{"hidden", true}};
    wm->hide();
    wm->setPreventClose(false);
    const bool visible = wm->isVisible();
    start(destroyWithRetry(), "destroy");
    co_return Json{{"hidden", !visible}};
  });
  r.add(kToolWindowGroupPresent, [this](MessageContext) -> QCoro::Task<Json> {
    const auto alive = alive_;
    platform::WindowManager* wm = d_.windowManager;
    wm->setAlwaysOnTop(group_.pinned());
    wm->show();
    wm->focus();
    const bool visible = co_await waitForWindowVisibility(true);
    if (!*alive) co_return Json{{"visible", false}};
    co_return Json{{"visible", visible}, {"alwaysOnTop", wm->isAlwaysOnTop()}};
  });
  r.add(kToolWindowGroupEnsurePinned, immediateHandler([this](const Json&) {
          d_.windowManager->setAlwaysOnTop(group_.pinned());
          return windowState();
        }));
  r.add(kToolWindowGroupVisibilityRequested, immediateHandler([this](const Json&) { return windowState(); }));
  r.add(kToolWindowGroupHide, [this](MessageContext) -> QCoro::Task<Json> {
    d_.windowManager->hide();
    const bool hidden = co_await waitForWindowVisibility(false);
    co_return Json{{"hidden", hidden}};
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
  r.add(kToolWindowGroupMergePreview, noticeHandler([this](const Json& p) {
          const auto visible = p.find("visible");
          if (visible != p.end() && visible->is_boolean()) {
            mergePreviewVisible_ = visible->get<bool>();
            rebuild();
          }
        }));
  r.add(kColorPickerGlobalSamplePicked, noticeHandler([this](const Json& p) {
          const auto sample = p.find("sample");
          if (sample == p.end() || !sample->is_object()) return;
          // A sample that does not read as one is refused before an agent takes it; the agent hears why
          // at once instead of waiting for a colour that never comes.
          std::optional<ColorSample> picked;
          try {
            picked = colorSampleFromJson(*sample);
          } catch (const ColorSampleFormatError& e) {
            if (d_.visualColor) d_.visualColor->fail(QString::fromUtf8(e.what()));
            throw;
          }
          if (d_.visualColor) {
            Json result = {{"ok", true}};
            result.update(*sample);
            d_.visualColor->complete(decodeAiAgentWindowAnswer(std::move(result)));
          }
          globalColorSample_ = colorSampleJson(*picked);
        }));
}

Json ToolGroupWindowPage::windowState() const {
  const platform::WindowManager* wm = d_.windowManager;
  const bool visible = wm->isVisible() && !wm->isMinimized();
  return {{"visible", visible}, {"alwaysOnTop", wm->isAlwaysOnTop()}};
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

QCoro::Task<void> ToolGroupWindowPage::applyAppearance(Json appearance) {
  const ToolWindowAppearance previous = d_.appearance->value();
  std::function<QCoro::Task<void>()> mutation = [this, appearance] {
    return runNow([this, appearance] { applyToolWindowAppearanceJson(*d_.appearance, appearance); });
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

Json ToolGroupWindowPage::snapshotsFor(const Json& tabIds) const {
  Json snapshots = Json::object();
  for (const ToolTabRef& tab : group_.tabs()) {
    bool requested = !tabIds.is_array();
    if (tabIds.is_array()) {
      for (const Json& id : tabIds) requested = requested || (id.is_string() && id.get<std::string>() == tab.id.toStdString());
    }
    if (requested && canTransfer(tab.kind)) snapshots[tab.id.toStdString()] = toJson(d_.sessions->of(tab.kind).exportSession());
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

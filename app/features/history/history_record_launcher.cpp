#include "app/features/history/history_record_launcher.h"

#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_record_messages.h"

namespace app {

namespace {

const HistoryAsset* sourceImageOf(const HistoryRecord& record) {
  for (const auto& asset : record.assets) {
    if (asset.role == HistoryAssetRole::original) return &asset;
  }
  return nullptr;
}

HistoryToolContext contextOf(const HistoryRecord& record) { return {record.id, record.contentRevision, true}; }

std::optional<QString> textFor(const HistoryRecord& record) {
  switch (record.kind) {
    case HistoryRecordKind::ocr: return record.correctedOcrText ? record.correctedOcrText : record.ocrText;
    case HistoryRecordKind::translation:
      return record.correctedSourceText ? record.correctedSourceText : record.sourceText;
    default: return std::nullopt;
  }
}

// The stored module state (a new map when it is missing or not an object) with "input" and
// "originalInput" set to the input or removed without one, and "history" linking the record.
common::Json rehydrate(const HistoryRecord& record, const std::optional<ToolInput>& input) {
  common::Json state = common::Json::object();
  if (record.moduleStateJson && !record.moduleStateJson->isEmpty()) {
    const auto parsed = common::parseJson(record.moduleStateJson->toStdString());
    if (parsed && parsed->is_object()) state = *parsed;
  }
  if (input) {
    state["input"] = toJson(*input);
    state["originalInput"] = toJson(*input);
  } else {
    state.erase("input");
    state.erase("originalInput");
  }
  state["history"] = toJson(contextOf(record));
  return state;
}

}  // namespace

DesktopWindowKind HistoryRecordLauncher::targetFor(HistoryRecordKind kind) {
  switch (kind) {
    case HistoryRecordKind::capture:
    case HistoryRecordKind::annotation: return DesktopWindowKind::annotationEditor;
    case HistoryRecordKind::ocr: return DesktopWindowKind::ocr;
    case HistoryRecordKind::translation: return DesktopWindowKind::translation;
    case HistoryRecordKind::color: return DesktopWindowKind::colorPalette;
  }
  return DesktopWindowKind::annotationEditor;
}

ToolTransfer HistoryRecordLauncher::transferFor(const HistoryRecord& record, const std::optional<QString>& sourcePath) {
  const HistoryAsset* source = sourceImageOf(record);
  std::optional<ToolInput> input;
  if (source && sourcePath) {
    ToolInput in;
    in.assetId = source->id;
    in.kind = ToolInputKind::screenshot;
    in.path = *sourcePath;
    in.revision = record.contentRevision;
    in.width = record.width;
    in.height = record.height;
    in.text = record.correctedOcrText ? record.correctedOcrText : record.ocrText;
    input = in;
  }
  common::Json payload = common::Json::object();
  payload["record"] = historyJson(record);
  payload["moduleState"] = rehydrate(record, input);
  if (source && !input) payload["historyAssetError"] = historyJson(HistoryAssetUnavailable{record.id, source->id, source->role});
  if (record.annotationsJson) payload["annotationsJson"] = record.annotationsJson->toStdString();
  if (record.colorsJson) payload["colorsJson"] = record.colorsJson->toStdString();

  ToolTransfer transfer;
  transfer.transferId = QStringLiteral("history-%1-%2").arg(record.id).arg(record.contentRevision);
  transfer.target = targetFor(record.kind);
  transfer.input = input;
  transfer.text = textFor(record);
  transfer.sourceLabel = QStringLiteral("历史记录 · ") + record.title;
  transfer.history = contextOf(record);
  transfer.modulePayload = std::move(payload);
  return transfer;
}

QCoro::Task<ToolTransfer> HistoryRecordLauncher::buildTransfer(QString recordId) {
  const HistoryRecord record = co_await service_.requireRecord(recordId);
  const HistoryAsset* source = sourceImageOf(record);
  HistoryAssetStore* store = service_.assetStore();
  const std::optional<QString> path = source && store ? store->resolveExistingOwned(*source) : std::nullopt;
  co_return transferFor(record, path);
}

}  // namespace app

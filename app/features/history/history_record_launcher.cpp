#include "app/features/history/history_record_launcher.h"

#include "app/core/annotation/mark_codec.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_record_messages.h"

namespace app {

namespace {

const HistoryAsset* sourceImageOf(const HistoryRecord& record) { return record.assetWithRole(HistoryAssetRole::original); }

// The marks a session or the record keeps beside the picture; a state that holds marks of its own
// speaks for them.
bool hasOwnMarks(const common::Json& state) {
  const auto marks = state.find("marks");
  return marks != state.end() && marks->is_array() && !marks->empty();
}

// True when the record's marks can be opened over the source image as editable marks: it has none,
// its module state holds them, or every one of its stored marks can be read.
bool marksEditable(const HistoryRecord& record, const common::Json& state) {
  if (hasOwnMarks(state) || !record.annotationsJson || record.annotationsJson->isEmpty()) return true;
  return completeMarkList(*record.annotationsJson).has_value();
}

common::Json storedState(const HistoryRecord& record) {
  if (record.moduleStateJson && !record.moduleStateJson->isEmpty()) {
    const auto parsed = common::parseJson(record.moduleStateJson->toStdString());
    if (parsed && parsed->is_object()) return *parsed;
  }
  return common::Json::object();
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
  common::Json state = storedState(record);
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

ToolTransfer HistoryRecordLauncher::transferFor(const HistoryRecord& record, const HistoryRecordFiles& files) {
  const HistoryAsset* source = sourceImageOf(record);
  const HistoryAsset* rendered = record.assetWithRole(HistoryAssetRole::rendered);
  const common::Json stored = storedState(record);
  const bool editable = marksEditable(record, stored);
  const bool hasMarks = hasOwnMarks(stored) || (record.annotationsJson && !record.annotationsJson->isEmpty());
  // The marked picture stands in for the source when the marks cannot be laid over it again.
  const bool marked = hasMarks && rendered && files.rendered && (!editable || !files.original);
  const HistoryAsset* picture = marked ? rendered : editable ? source : nullptr;
  const std::optional<QString>& path = marked ? files.rendered : files.original;
  std::optional<ToolInput> input;
  if (picture && path) {
    ToolInput in;
    in.assetId = picture->id;
    in.kind = ToolInputKind::screenshot;
    in.path = *path;
    in.revision = record.contentRevision;
    in.width = record.width;
    in.height = record.height;
    in.text = record.correctedOcrText ? record.correctedOcrText : record.ocrText;
    input = in;
  }
  common::Json state = rehydrate(record, input);
  if (marked) {
    // The marks are in the picture: none is drawn over it again.
    for (const char* key : {"marks", "undoStack", "redoStack", "selectedMarkId"}) state.erase(key);
  }
  common::Json payload = common::Json::object();
  payload["record"] = historyJson(record);
  payload["moduleState"] = std::move(state);
  const HistoryAsset* wanted = editable ? source : rendered ? rendered : source;
  if (wanted && !input) payload["historyAssetError"] = historyJson(HistoryAssetUnavailable{record.id, wanted->id, wanted->role});
  if (record.annotationsJson && !marked) payload["annotationsJson"] = record.annotationsJson->toStdString();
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
  HistoryAssetStore* store = service_.assetStore();
  const auto owned = [store](const HistoryAsset* asset) {
    return asset && store ? store->resolveExistingOwned(*asset) : std::nullopt;
  };
  co_return transferFor(record, {owned(sourceImageOf(record)), owned(record.assetWithRole(HistoryAssetRole::rendered))});
}

}  // namespace app

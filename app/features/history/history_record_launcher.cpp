#include "app/features/history/history_record_launcher.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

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

// The stored module state, and whether it was past the byte bound and so not read at all.
struct StoredState {
  common::Json state = common::Json::object();
  bool oversize = false;
};

StoredState storedState(const HistoryRecord& record) {
  StoredState stored;
  if (!record.moduleStateJson || record.moduleStateJson->isEmpty()) return stored;
  if (record.moduleStateJson->size() > StoredMarkBounds::kSessionBytes) {
    stored.oversize = true;
    return stored;
  }
  const auto parsed = common::parseJson(record.moduleStateJson->toStdString());
  if (parsed && parsed->is_object()) stored.state = *parsed;
  return stored;
}

QSizeF pictureSize(const HistoryRecord& record) {
  return QSizeF(double(record.width.value_or(0)), double(record.height.value_or(0)));
}

// Why the record's marks cannot be opened over the source image as editable marks, all of them
// with their undo steps; none when they can, or when there are none. The marks of the module state
// speak for the record's own list; those beside an empty session open in their place.
std::optional<StoredMarksFault> marksFault(const HistoryRecord& record, const StoredState& stored) {
  if (HistoryRecordLauncher::targetFor(record.kind) != DesktopWindowKind::annotationEditor) return std::nullopt;
  if (stored.oversize) return StoredMarksFault::pastBound;
  const QSizeF picture = pictureSize(record);
  if (auto fault = storedSessionFault(stored.state, picture)) return fault;
  if (hasOwnMarks(stored.state) || !record.annotationsJson || record.annotationsJson->isEmpty()) return std::nullopt;
  return storedMarkListText(*record.annotationsJson, picture).fault;
}

common::Json marksNotice(StoredMarksFault fault) {
  const bool past = fault == StoredMarksFault::pastBound;
  return {{"code", past ? "HistoryMarksPastBound" : "HistoryMarksUnreadable"},
          {"message", past ? "此记录的标注超出可编辑的上限，已打开带标注的图片，标注不能再编辑"
                           : "此记录的标注无法恢复为可编辑标注，已打开带标注的图片"}};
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
common::Json rehydrate(common::Json state, const HistoryRecord& record, const std::optional<ToolInput>& input) {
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
  StoredState stored = storedState(record);
  const std::optional<StoredMarksFault> fault = marksFault(record, stored);
  const bool editable = !fault;
  const bool hasMarks = fault || hasOwnMarks(stored.state) ||
                        (record.annotationsJson && !record.annotationsJson->isEmpty());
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
  common::Json state = rehydrate(std::move(stored.state), record, input);
  if (marked || !editable) {
    // The marks are in the picture, or cannot be trusted: none is drawn over it again.
    for (const char* key : {"marks", "undoStack", "redoStack", "selectedMarkId"}) state.erase(key);
  }
  common::Json payload = common::Json::object();
  payload["record"] = historyJson(record);
  payload["moduleState"] = std::move(state);
  const HistoryAsset* wanted = editable ? source : rendered ? rendered : source;
  if (wanted && !input) payload["historyAssetError"] = historyJson(HistoryAssetUnavailable{record.id, wanted->id, wanted->role});
  if (record.annotationsJson && !marked && editable) payload["annotationsJson"] = record.annotationsJson->toStdString();
  if (marked && fault) payload["historyMarksNotice"] = marksNotice(*fault);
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
  const HistoryRecordFiles files{owned(sourceImageOf(record)), owned(record.assetWithRole(HistoryAssetRole::rendered))};
  // The stored documents are read off the GUI thread: a large one takes long before it is refused.
  QFuture<ToolTransfer> building = QtConcurrent::run([record, files] { return transferFor(record, files); });
  co_return co_await building;
}

}  // namespace app

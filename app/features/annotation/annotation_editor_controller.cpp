// Editing, undo and redo, and how new images and handed-over sessions enter the editor.
#include "app/features/annotation/annotation_editor_controller.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/annotation/annotation_session_codec.h"

namespace app {

using common::Json;

AnnotationEditorController::AnnotationEditorController(Prefs* prefs, bool persistSession, const common::Clock& clock,
                                                       QObject* parent)
    : QObject(parent), prefs_(prefs), persistSession_(persistSession && prefs), clock_(clock) {
  historyEnabled_ = [this]() -> QCoro::Task<bool> {
    if (!prefs_) co_return true;
    co_await prefs_->reload();
    const QString key = QStringLiteral("settings.saveHistory");
    const std::optional<bool> enabled = co_await prefs_->getBool(key);
    co_return enabled.value_or(true);
  };
}

AnnotationEditorController::~AnnotationEditorController() { *alive_ = false; }

void AnnotationEditorController::setState(AnnotationEditorState next) {
  state_ = std::move(next);
  emit changed();
}

void AnnotationEditorController::edit(const std::function<bool(AnnotationDocument&)>& change,
                                      std::optional<QString> selectedMarkId, bool clearSelection) {
  AnnotationDocument document = state_.document;
  if (!change(document)) return;
  AnnotationEditorStateChanges c{.document = std::move(document), .revision = state_.revision + 1};
  c.selectedMarkId = std::move(selectedMarkId);
  c.clearSelection = clearSelection;
  setState(state_.copyWith(c));
  scheduleLocalSessionPersistence();
}

void AnnotationEditorController::replaceSelected(const MarkChanges& changes) {
  const Mark* selected = state_.selectedMark();
  if (!selected) return;
  const QString id = selected->id;
  edit([&](AnnotationDocument& d) { return d.change(id, changes); });
}

void AnnotationEditorController::setActiveTool(std::optional<MarkType> tool) {
  userTouched_ = true;
  setState(tool ? state_.copyWith({.activeTool = *tool, .clearSelection = true}) : state_.copyWith({.clearTool = true}));
  scheduleLocalSessionPersistence();
}

void AnnotationEditorController::updateDefaultStyle(MarkType type, const MarkStyle& style) {
  ToolStyles styles = state_.toolStyles;
  styles[static_cast<std::size_t>(type)] = style;
  userTouched_ = true;
  setState(state_.copyWith({.toolStyles = std::move(styles)}));
  scheduleLocalSessionPersistence();
}

void AnnotationEditorController::updateSelectedStyle(const MarkStyle& style) {
  const Mark* selected = state_.selectedMark();
  if (!selected) return;
  const MarkType type = selected->type;
  replaceSelected({.style = style});
  updateDefaultStyle(type, style);
}

void AnnotationEditorController::selectMark(const std::optional<QString>& id) {
  userTouched_ = true;
  setState(id ? state_.copyWith({.selectedMarkId = *id, .clearTool = true}) : state_.copyWith({.clearSelection = true}));
  scheduleLocalSessionPersistence();
}

qint64 AnnotationEditorController::nextBadgeNumber() const {
  qint64 highest = 0;
  for (const Mark& mark : state_.marks())
    if (mark.sequenceBadge) highest = std::max(highest, mark.sequenceBadge->number);
  // Stored numbers are not bounded; the next one saturates rather than wraps.
  return highest == std::numeric_limits<qint64>::max() ? highest : highest + 1;
}

void AnnotationEditorController::addMark(Mark mark, bool inheritSequence) {
  if (inheritSequence && state_.sequenceEnabled && mark.type != MarkType::mask && mark.type != MarkType::blur &&
      !mark.sequenceBadge) {
    SequenceBadgeStyle badge = state_.sequenceStyle;
    badge.number = nextBadgeNumber();
    mark.sequenceBadge = badge;
  }
  const QString id = mark.id;
  edit(
      [&](AnnotationDocument& d) {
        d.add(std::move(mark));
        return true;
      },
      id);
}

void AnnotationEditorController::updateMarkText(const QString& id, const QString& text) {
  edit([&](AnnotationDocument& d) { return d.change(id, {.text = text}); }, id);
}

void AnnotationEditorController::deleteSelected() {
  const Mark* selected = state_.selectedMark();
  if (!selected) return;
  const QString id = selected->id;
  edit([&](AnnotationDocument& d) { return d.remove(id); }, std::nullopt, true);
}

void AnnotationEditorController::updateSelectedRect(const QRectF& rect) {
  const Mark* selected = state_.selectedMark();
  if (!selected) return;
  const QString id = selected->id;
  edit([&](AnnotationDocument& d) { return d.place(id, rect); });
}

void AnnotationEditorController::moveSelected(QPointF offset) {
  const Mark* selected = state_.selectedMark();
  if (!selected) return;
  updateSelectedRect(selected->rect.translated(offset));
}

void AnnotationEditorController::clearAll() {
  edit([](AnnotationDocument& d) { return d.clear(); }, std::nullopt, true);
}

void AnnotationEditorController::undo() { stepThroughHistory(true); }

void AnnotationEditorController::redo() { stepThroughHistory(false); }

void AnnotationEditorController::stepThroughHistory(bool back) {
  AnnotationDocument document = state_.document;
  if (!(back ? document.undo() : document.redo())) return;
  setState(state_.copyWith({.document = std::move(document), .revision = state_.revision + 1, .clearSelection = true}));
  scheduleLocalSessionPersistence();
}

void AnnotationEditorController::setZoom(double zoom) {
  if (!std::isfinite(zoom)) return;
  setState(state_.copyWith({.zoom = std::clamp(zoom, 0.5, 3.0)}));
  scheduleLocalSessionPersistence();
}

AnnotationEditorState AnnotationEditorController::freshSession(const ToolInput& input,
                                                               std::optional<HistoryToolContext> history) const {
  AnnotationEditorState next;
  next.input = input;
  next.toolStyles = state_.toolStyles;
  next.activeTool = state_.activeTool;
  next.sequenceEnabled = state_.sequenceEnabled;
  next.sequenceStyle = state_.sequenceStyle;
  next.history = std::move(history);
  return next;
}

void AnnotationEditorController::acceptInput(const ToolInput& input) {
  lastTransferId_.reset();
  setState(freshSession(input, std::nullopt));
  scheduleLocalSessionPersistence();
}

namespace {

bool bringsSession(const ToolTransfer& transfer) {
  const auto moduleState = transfer.modulePayload.find("moduleState");
  return moduleState != transfer.modulePayload.end() && moduleState->is_object();
}

// The state the transfer's session describes, its marks those of the record when it has none.
AnnotationEditorState transferSessionState(const ToolTransfer& transfer) {
  Json session = sessionWithRecordMarks(transfer.modulePayload["moduleState"], transfer.modulePayload);
  session["history"] = transfer.history ? toJson(*transfer.history) : Json(nullptr);
  return annotationSessionState(session);
}

// A session decoded on a worker thread, or what decoding it threw.
struct DecodedSession {
  std::optional<AnnotationEditorState> state;
  std::exception_ptr error;
};

}  // namespace

void AnnotationEditorController::acceptTransfer(const ToolTransfer& transfer) {
  std::optional<AnnotationEditorState> decoded;
  if (bringsSession(transfer)) decoded = transferSessionState(transfer);
  applyTransfer(transfer, std::move(decoded));
}

void AnnotationEditorController::applyTransfer(const ToolTransfer& transfer, std::optional<AnnotationEditorState> decoded) {
  if (decoded) {
    const bool inUse = localStateRestored_ || userTouched_ || state_.input.has_value();
    const AnnotationEditorState previous = state_;
    restoreState(std::move(*decoded));
    if (inUse) {
      AnnotationEditorStateChanges kept{.toolStyles = previous.toolStyles,
                                        .sequenceEnabled = previous.sequenceEnabled,
                                        .sequenceStyle = previous.sequenceStyle};
      if (previous.activeTool) kept.activeTool = *previous.activeTool;
      kept.clearTool = !previous.activeTool;
      setState(state_.copyWith(kept));
    }
  } else if (transfer.input) {
    setState(freshSession(*transfer.input, transfer.history));
    scheduleLocalSessionPersistence();
  } else {
    return;
  }
  // Taken only once the new state stands, so a transfer that failed to load can be offered again.
  lastTransferId_ = transfer.transferId;
  if (std::optional<QString> notice = historyMarksNotice(transfer.modulePayload)) {
    transferNotice_ = std::move(notice);
    emit transferNoticeLeft();
  }
}

QCoro::Task<TransferPreservation> AnnotationEditorController::preserveAndAcceptTransfer(ToolTransfer transfer,
                                                                                       AnnotationHistorySave save) {
  auto result = std::make_shared<TransferPreservation>();
  common::SerialQueue::Job job = [this, transfer = std::move(transfer), save = std::move(save), result] {
    return preserveStep(transfer, save, result);
  };
  QCoro::Task<void> queued = transferChain_.run(std::move(job));
  co_await std::move(queued);
  co_return *result;
}

QCoro::Task<void> AnnotationEditorController::preserveStep(ToolTransfer transfer, AnnotationHistorySave save,
                                                          std::shared_ptr<TransferPreservation> result) {
  const auto alive = alive_;
  co_await loadLocalSession();
  if (!*alive) co_return;
  if (lastTransferId_ && *lastTransferId_ == transfer.transferId) {
    result->reusedTransfer = true;
    co_return;
  }
  const bool withSession = bringsSession(transfer);
  if (!transfer.input && !withSession) co_return;
  // A stored session is decoded off the GUI thread; what it throws is thrown where it is taken.
  DecodedSession decoded;
  if (withSession) {
    QFuture<DecodedSession> decoding = QtConcurrent::run([transfer] {
      try {
        return DecodedSession{transferSessionState(transfer), nullptr};
      } catch (...) {
        return DecodedSession{std::nullopt, std::current_exception()};
      }
    });
    decoded = co_await decoding;
    if (!*alive) co_return;
  }

  const AnnotationEditorState before = state_;
  std::optional<HistoryToolContext> context = before.history;
  // Only work worth keeping is archived: an image with marks or unsaved edits, and never while
  // history saving is switched off.
  const bool worthKeeping = before.input && (before.hasUnsavedChanges() || (!before.history && !before.marks().isEmpty()));
  bool historyOn = false;
  if (worthKeeping) historyOn = co_await historyEnabled_();
  if (!*alive) co_return;
  if (worthKeeping && historyOn) {
    AnnotationHistoryEntry entry{.session = state_,
                                 .input = before.input,
                                 .savedRevision = before.revision,
                                 .history = before.history,
                                 .preserveBeforeReplace = true};
    context = co_await save(std::move(entry));
    if (!*alive) co_return;
    if (!context) throw StateError(QStringLiteral("原批注未保存到历史，已取消换图"));
    const bool sameInput = state_.input.has_value() == before.input.has_value() &&
                           (!state_.input || toJson(*state_.input) == toJson(*before.input));
    if (!sameInput || state_.revision != before.revision)
      throw StateError(QStringLiteral("保存期间批注发生变化，已保留当前内容，请重新换图"));
  }
  if (decoded.error) std::rethrow_exception(decoded.error);
  applyTransfer(transfer, std::move(decoded.state));
  *result = TransferPreservation{.replaced = true,
                                 .previousImagePath = before.input ? std::optional(before.input->path) : std::nullopt,
                                 .previousMarkCount = before.marks().size(),
                                 .previousHistory = context};
}

QCoro::Task<void> AnnotationEditorController::loadSequencePreference() {
  if (sequencePreferenceLoaded_) co_return;
  sequencePreferenceLoaded_ = true;
  const auto alive = alive_;
  co_await loadLocalSession();
  if (!*alive || localStateRestored_ || sequenceEnabledExplicit_ || !prefs_) co_return;
  const QString key = QStringLiteral("annotationEditor.sequenceEnabled");
  const std::optional<bool> stored = co_await prefs_->getBool(key);
  if (!*alive) co_return;
  if (stored && !sequenceEnabledExplicit_) setState(state_.copyWith({.sequenceEnabled = *stored}));
}

}  // namespace app

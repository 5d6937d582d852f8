// The agent's editing commands, one undo step per change.
#include "app/core/annotation/annotation_path_geometry.h"
#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/annotation/annotation_command_failure.h"
#include "app/features/annotation/annotation_editor_controller.h"

namespace app {

using common::Json;

AgentMarkAdded AnnotationEditorController::addAgentMark(const AgentMarkRequest& request) {
  const MarkType type = request.type;
  Mark mark;
  mark.id = QStringLiteral("agent-%1-%2").arg(clock_.wallMicros()).arg(state_.revision);
  mark.type = type;
  mark.rect = request.rect;
  mark.style = state_.styleFor(type).copyWith(request.style);
  mark.text = request.text;
  if (type == MarkType::arrow || type == MarkType::polyline)
    mark.pathPoints = AnnotationPathGeometry::normalize(request.points, request.rect);
  if (type == MarkType::pen) {
    for (QPointF p : request.points) mark.strokePoints.append(MarkStrokePoint{p, std::nullopt});
  }
  if (request.sequenceEnabled.value_or(false) && type != MarkType::mask && type != MarkType::blur) {
    SequenceBadgeStyle badge = state_.sequenceStyle;
    badge.number = nextBadgeNumber();
    mark.sequenceBadge = badge;
  }
  const QString id = mark.id;
  const MarkStyle style = mark.style;
  addMark(std::move(mark), !request.sequenceEnabled.has_value());

  const Mark& added = state_.marks().back();
  return {.markId = id,
          .type = type,
          .markCount = state_.marks().size(),
          .imagePath = state_.input->path,
          .rect = added.rect,
          .sequenceNumber = added.sequenceBadge ? std::optional(added.sequenceBadge->number) : std::nullopt,
          .arrowDirection = style.arrowDirection,
          .stickyBackgroundMode = style.stickyBackgroundMode,
          .privacy = request.privacy};
}

void AnnotationEditorController::setAgentSequence(const AgentSequenceRequest& request) {
  const Mark* found = state_.markById(request.markId);
  if (!found) return;
  const Mark mark = *found;
  std::optional<SequenceBadgeStyle> badge;
  if (!request.remove) {
    const SequenceBadgeStyle base = mark.sequenceBadge ? *mark.sequenceBadge : state_.sequenceStyle;
    badge = base.copyWith({.number = request.number, .autoIncrement = false, .normalizedAnchor = request.anchor});
    setSequenceEnabled(true);
  }
  const MarkChanges changes = badge ? MarkChanges{.sequenceBadge = *badge} : MarkChanges{.clearSequenceBadge = true};
  edit([&](AnnotationDocument& d) { return d.change(mark.id, changes); }, mark.id);
}

QCoro::Task<std::optional<AgentHistorySaved>> AnnotationEditorController::saveAgentHistory(
    QString imagePath, AnnotationHistorySave save, bool explicitSave) {
  auto result = std::make_shared<std::optional<AgentHistorySaved>>();
  common::SerialQueue::Job job = [this, imagePath, save = std::move(save), explicitSave, result] {
    return saveHistoryStep(imagePath, save, explicitSave, result);
  };
  QCoro::Task<void> queued = transferChain_.run(std::move(job));
  co_await std::move(queued);
  co_return *result;
}

QCoro::Task<void> AnnotationEditorController::saveHistoryStep(QString imagePath, AnnotationHistorySave save,
                                                             bool explicitSave,
                                                             std::shared_ptr<std::optional<AgentHistorySaved>> result) {
  if (!state_.input || state_.input->path != imagePath)
    throw AnnotationCommandFailure(QStringLiteral("annotationImageMismatch"), QStringLiteral("当前原图不一致"));
  const auto alive = alive_;
  const Json startedInput = toJson(*state_.input);
  const qint64 savedRevision = state_.revision;
  const qsizetype markCount = state_.marks().size();
  AnnotationHistoryEntry entry{.session = state_,
                               .input = state_.input,
                               .savedRevision = state_.revision,
                               .history = state_.history,
                               .explicitSave = explicitSave};
  const std::optional<HistoryToolContext> context = co_await save(std::move(entry));
  if (!*alive) co_return;
  if (!context) throw StateError(QStringLiteral("批注未保存到历史"));
  const bool sameInput = state_.input && toJson(*state_.input) == startedInput;
  if (sameInput) {
    setState(state_.copyWith({.savedRevision = savedRevision, .history = context}));
    scheduleLocalSessionPersistence();
  }
  *result = AgentHistorySaved{.history = *context,
                              .imagePath = imagePath,
                              .savedMarkCount = markCount,
                              .savedRevision = savedRevision,
                              .pendingChanges = !(sameInput && state_.revision == savedRevision)};
}

}  // namespace app

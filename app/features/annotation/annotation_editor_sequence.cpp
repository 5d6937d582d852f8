// Sequence badges: the badge step, hand-set numbers, renumbering and the numbering switch.
#include <cmath>

#include "app/core/foundation/storage/prefs.h"
#include "app/features/annotation/annotation_editor_controller.h"

namespace app {

void AnnotationEditorController::updateSelectedSequenceBadge(
    const std::function<SequenceBadgeStyle(const SequenceBadgeStyle&)>& change) {
  const Mark* selected = state_.selectedMark();
  const SequenceBadgeStyle base = selected && selected->sequenceBadge ? *selected->sequenceBadge : state_.sequenceStyle;
  const SequenceBadgeStyle next = change(base);
  if (selected && !(next == base)) replaceSelected({.sequenceBadge = next});
  selected = state_.selectedMark();
  if (selected && !(selected->sequenceBadge == next)) return;
  SequenceBadgeStyle inherited = next;
  inherited.number = 1;
  inherited.autoIncrement = true;
  userTouched_ = true;
  setState(state_.copyWith({.sequenceStyle = inherited}));
  scheduleLocalSessionPersistence();
}

void AnnotationEditorController::updateSequenceColor(QRgb color) {
  updateSelectedSequenceBadge([color](const SequenceBadgeStyle& b) { return b.copyWith({.backgroundColor = color}); });
}

void AnnotationEditorController::updateSequenceOpacity(double opacity) {
  if (!state_.selectedMark() || !std::isfinite(opacity)) return;
  const auto alpha = static_cast<QRgb>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
  updateSelectedSequenceBadge([alpha](const SequenceBadgeStyle& b) {
    return b.copyWith({.backgroundColor = (alpha << 24) | (b.backgroundColor & 0x00FFFFFF)});
  });
}

void AnnotationEditorController::updateSequenceAnchor(QPointF anchor) {
  if (!std::isfinite(anchor.x()) || !std::isfinite(anchor.y())) return;
  updateSelectedSequenceBadge([anchor](const SequenceBadgeStyle& b) { return b.copyWith({.normalizedAnchor = anchor}); });
}

void AnnotationEditorController::updateSequenceSize(double size) {
  if (!std::isfinite(size)) return;
  const double clamped = std::clamp(size, 18.0, 96.0);
  updateSelectedSequenceBadge([clamped](const SequenceBadgeStyle& b) { return b.copyWith({.size = clamped}); });
}

void AnnotationEditorController::updateSequenceShape(SequenceBadgeShape shape) {
  updateSelectedSequenceBadge([shape](const SequenceBadgeStyle& b) { return b.copyWith({.shape = shape}); });
}

void AnnotationEditorController::updateSequenceNumber(qint64 number) {
  const Mark* selected = state_.selectedMark();
  if (!selected || number < 1 || number > 999) return;
  const SequenceBadgeStyle base = selected->sequenceBadge ? *selected->sequenceBadge : defaultSequenceStyle();
  replaceSelected({.sequenceBadge = base.copyWith({.number = number, .autoIncrement = false})});
}

void AnnotationEditorController::deleteSelectedSequenceBadge() {
  const Mark* selected = state_.selectedMark();
  if (!selected || !selected->sequenceBadge) return;
  replaceSelected({.clearSequenceBadge = true});
}

void AnnotationEditorController::renumberAll() {
  QList<Mark> marks = state_.marks();
  qint64 counter = 1;
  for (Mark& mark : marks) {
    if (mark.type == MarkType::mask || mark.type == MarkType::blur) continue;
    const SequenceBadgeStyle base = mark.sequenceBadge ? *mark.sequenceBadge : state_.sequenceStyle;
    mark = mark.copyWith({.sequenceBadge = base.copyWith({.number = counter++, .autoIncrement = true})});
  }
  edit([&](AnnotationDocument& d) { return d.replace(marks); });
}

void AnnotationEditorController::setSequenceEnabled(bool enabled) {
  userTouched_ = true;
  sequenceEnabledExplicit_ = true;
  setState(state_.copyWith({.sequenceEnabled = enabled}));
  scheduleLocalSessionPersistence();
}

QCoro::Task<void> AnnotationEditorController::persistSequenceEnabled(bool enabled) {
  if (!prefs_) co_return;
  const QString key = QStringLiteral("annotationEditor.sequenceEnabled");
  co_await prefs_->setBool(key, enabled);
}

}  // namespace app

#include "app/features/ocr/ocr_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/field_changes.h"

namespace app {
namespace {

template <class E, std::size_t N>
std::optional<E> byName(const QString& name, const std::pair<E, const char*> (&names)[N]) {
  for (const auto& [value, text] : names)
    if (name == QLatin1String(text)) return value;
  return std::nullopt;
}

template <class E, std::size_t N>
QString nameOf(E value, const std::pair<E, const char*> (&names)[N]) {
  for (const auto& [candidate, text] : names)
    if (candidate == value) return QString::fromLatin1(text);
  return {};
}

constexpr std::pair<OcrStatus, const char*> kStatusNames[] = {
    {OcrStatus::idle, "idle"},   {OcrStatus::recognizing, "recognizing"},   {OcrStatus::success, "success"},
    {OcrStatus::empty, "empty"}, {OcrStatus::modelMissing, "modelMissing"}, {OcrStatus::failed, "failed"}};
constexpr std::pair<OcrSource, const char*> kSourceNames[] = {{OcrSource::local, "local"}, {OcrSource::cloud, "cloud"}};
constexpr std::pair<OcrCloudTier, const char*> kTierNames[] = {{OcrCloudTier::intelligent, "intelligent"},
                                                               {OcrCloudTier::professional, "professional"}};

}  // namespace

QString ocrStatusName(OcrStatus status) { return nameOf(status, kStatusNames); }
std::optional<OcrStatus> ocrStatusFromName(const QString& name) { return byName(name, kStatusNames); }
QString ocrSourceName(OcrSource source) { return nameOf(source, kSourceNames); }
std::optional<OcrSource> ocrSourceFromName(const QString& name) { return byName(name, kSourceNames); }
QString ocrCloudTierName(OcrCloudTier tier) { return nameOf(tier, kTierNames); }
std::optional<OcrCloudTier> ocrCloudTierFromName(const QString& name) { return byName(name, kTierNames); }

std::optional<std::int64_t> clampedOcrCount(std::optional<double> value) {
  if (!value || std::isnan(*value)) return std::nullopt;
  const double number = *value;
  constexpr double top = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int64_t>(std::trunc(std::clamp(number, 0.0, top)));
}

bool sameToolInput(const std::optional<ToolInput>& a, const std::optional<ToolInput>& b) {
  if (!a || !b) return !a && !b;
  return a->assetId == b->assetId && a->path == b->path && a->revision == b->revision;
}

OcrState OcrState::copyWith(const Changes& c) const {
  using common::applyChange;
  OcrState next = *this;
  c.picture.applyTo(next.originalInput, next.input, next.cropRectOnOriginal);
  applyChange(next.status, c.status);
  applyChange(next.source, c.source);
  applyChange(next.cloudTier, c.cloudTier, c.clearCloudTier);
  applyChange(next.modelId, c.modelId);
  applyChange(next.language, c.language);
  applyChange(next.recognizedText, c.recognizedText);
  applyChange(next.editedText, c.editedText);
  applyChange(next.manuallyEdited, c.manuallyEdited);
  applyChange(next.requestRevision, c.requestRevision);
  applyChange(next.error, c.error, c.clearError);
  applyChange(next.requestFailure, c.requestFailure, c.clearRequestFailure);
  applyChange(next.history, c.history, c.clearHistory);
  applyChange(next.agentRequestId, c.agentRequestId, c.clearAgentRequestId);
  applyChange(next.completedPipelineId, c.completedPipelineId, c.clearCompletedProvenance);
  applyChange(next.completedModelVersion, c.completedModelVersion, c.clearCompletedProvenance);
  applyChange(next.completedRequestId, c.completedRequestId, c.clearCompletedProvenance);
  // Clearing old result metadata and setting new in one change is allowed.
  if (c.clearResultMetadata) {
    next.providerId.reset();
    next.modelAlias.reset();
    next.durationMs.reset();
  }
  applyChange(next.providerId, c.providerId);
  applyChange(next.modelAlias, c.modelAlias);
  applyChange(next.durationMs, c.durationMs);
  applyChange(next.pipelineInstalled, c.pipelineInstalled);
  applyChange(next.modelDownloadStates, c.modelDownloadStates);
  applyChange(next.modelProgress, c.modelProgress);
  applyChange(next.modelRemainingSeconds, c.modelRemainingSeconds);
  applyChange(next.modelErrors, c.modelErrors);
  return next;
}

}  // namespace app

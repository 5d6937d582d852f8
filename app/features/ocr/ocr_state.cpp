#include "app/features/ocr/ocr_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {
namespace {

template <class T>
void take(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}

template <class T>
void takeOptional(std::optional<T>& field, const std::optional<T>& value, bool clear) {
  if (clear) field.reset();
  else if (value) field = value;
}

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

std::optional<std::int64_t> clampedOcrCount(const common::Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  if (std::isnan(number)) return std::nullopt;
  constexpr double top = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int64_t>(std::trunc(std::clamp(number, 0.0, top)));
}

bool sameToolInput(const std::optional<ToolInput>& a, const std::optional<ToolInput>& b) {
  if (!a || !b) return !a && !b;
  return a->assetId == b->assetId && a->path == b->path && a->revision == b->revision;
}

OcrState OcrState::copyWith(const Changes& c) const {
  OcrState next = *this;
  takeOptional(next.originalInput, c.originalInput, c.clearOriginalInput);
  takeOptional(next.input, c.input, c.clearInput);
  takeOptional(next.cropRectOnOriginal, c.cropRectOnOriginal, c.clearCropRect);
  take(next.status, c.status);
  take(next.source, c.source);
  takeOptional(next.cloudTier, c.cloudTier, c.clearCloudTier);
  take(next.modelId, c.modelId);
  take(next.language, c.language);
  take(next.recognizedText, c.recognizedText);
  take(next.editedText, c.editedText);
  take(next.manuallyEdited, c.manuallyEdited);
  take(next.requestRevision, c.requestRevision);
  takeOptional(next.error, c.error, c.clearError);
  takeOptional(next.requestFailure, c.requestFailure, c.clearRequestFailure);
  takeOptional(next.history, c.history, c.clearHistory);
  takeOptional(next.agentRequestId, c.agentRequestId, c.clearAgentRequestId);
  takeOptional(next.completedPipelineId, c.completedPipelineId, c.clearCompletedProvenance);
  takeOptional(next.completedModelVersion, c.completedModelVersion, c.clearCompletedProvenance);
  takeOptional(next.completedRequestId, c.completedRequestId, c.clearCompletedProvenance);
  // Clearing old result metadata and setting new in one change is allowed.
  if (c.clearResultMetadata) {
    next.providerId.reset();
    next.modelAlias.reset();
    next.durationMs.reset();
  }
  if (c.providerId) next.providerId = c.providerId;
  if (c.modelAlias) next.modelAlias = c.modelAlias;
  if (c.durationMs) next.durationMs = c.durationMs;
  take(next.pipelineInstalled, c.pipelineInstalled);
  take(next.modelDownloadStates, c.modelDownloadStates);
  take(next.modelProgress, c.modelProgress);
  take(next.modelRemainingSeconds, c.modelRemainingSeconds);
  take(next.modelErrors, c.modelErrors);
  return next;
}

}  // namespace app

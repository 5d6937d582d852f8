#include "app/core/translation/pipelines/translation_prefetch_messages.h"

namespace app {

using common::Json;

std::optional<QString> decodePrefetchModelId(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto it = payload.find("modelId");
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

Json encodePrefetchOutcome(const TranslationPrefetchOutcome& outcome) {
  if (!outcome.installed) return Json{{"ok", false}, {"code", "packageMissing"}, {"stage", "disk"}};
  return Json{{"ok", outcome.filesPresent}, {"stage", "disk"}, {"modelId", outcome.modelId.toStdString()}};
}

}  // namespace app

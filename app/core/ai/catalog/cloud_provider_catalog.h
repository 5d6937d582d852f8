#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/ai/catalog/cloud_provider_preset.h"

namespace app {

inline constexpr const char* kCustomAiPresetId = "custom-ai";
inline constexpr const char* kTencentProfessionalOcrPresetId = "tencent-cloud-professional-cn";

// The fixed list of built-in providers, with "custom-ai" as the fallback of every lookup.
class CloudProviderCatalog {
 public:
  static const std::vector<CloudProviderPreset>& presets();
  static const CloudProviderPreset& customPreset();
  // Never fails: retired ids give their successors, unknown ids the custom preset.
  static const CloudProviderPreset& forId(const QString& presetId);
  // A listed id (trimmed), a retired id's successor, else "custom-ai" (also for none).
  static QString normalizePresetId(const std::optional<QString>& presetId);
  static std::vector<CloudProviderPreset> domesticPresets();
  static std::vector<CloudProviderPreset> internationalPresets();
  static std::vector<CloudProviderPreset> gatewayPresets();
};

}  // namespace app

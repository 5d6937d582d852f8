#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "app/core/ai/catalog/cloud_capability.h"

namespace app {

// One model as a preset ships it or as model discovery finds it.
struct CloudModelDescriptor {
  QString id;
  QString displayName;
  CloudModelCapabilitySet capabilities;
  std::optional<QString> officialSourceUrl;
  std::optional<std::int64_t> contextWindow;
  std::optional<std::int64_t> maxOutputTokens;
  std::optional<CloudCapabilities> declaredApplicationCapabilities;
  std::optional<AiModelCapabilities> declaredAiCapabilities;
  std::optional<CloudCapabilities> blockedApplicationCapabilities;
  std::optional<AiModelCapabilities> blockedAiCapabilities;

  // The effective sets: declared, or derived from the older vocabulary.
  CloudCapabilities applicationCapabilities() const;
  AiModelCapabilities aiCapabilities() const;

  bool operator==(const CloudModelDescriptor&) const = default;
};

}  // namespace app

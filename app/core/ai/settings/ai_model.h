#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "app/core/ai/catalog/cloud_capability.h"

namespace app {

// One model of a configured provider as the settings pages edit it. The three capability sets
// are each optional: an absent one is derived from the others by its getter.
struct AiModel {
  QString id;
  QString name;
  bool enabled = true;
  std::int64_t contextWindow = 1000000;
  std::int64_t maxOutputTokens = 128000;
  QStringList inputTypes{QStringLiteral("文本")};
  QStringList outputTypes{QStringLiteral("文本")};
  std::optional<CloudModelCapabilitySet> storedCapabilities;
  std::optional<CloudCapabilities> storedApplicationCapabilities;
  std::optional<AiModelCapabilities> storedAiCapabilities;

  CloudModelCapabilitySet capabilities() const;
  CloudCapabilities applicationCapabilities() const;
  AiModelCapabilities aiCapabilities() const;

  // The copy holds all three sets as the getters answer them.
  AiModel copyWith(bool newEnabled) const;
};

}  // namespace app

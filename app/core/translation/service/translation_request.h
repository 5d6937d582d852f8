#pragma once

#include <optional>

#include <QString>

namespace app {

// One "translation.translateRequested" request as the tool window sent it; a key that was absent
// or null is none.
struct TranslationRequest {
  std::optional<QString> requestId;
  std::optional<QString> text;
  std::optional<QString> source;  // a language label, "自动检测" by default
  std::optional<QString> target;  // a language label or "自动"
  std::optional<QString> profile;
  std::optional<QString> modelId;  // given: the named model's path, even when blank
  std::optional<QString> priority;
  std::optional<QString> trigger;
  std::optional<QString> lastExplicitNonChineseTarget;
  std::optional<QString> translationContext;
  std::optional<QString> promptVariant;
  std::optional<QString> fixtureId;
  std::optional<QString> parentRequestId;
  std::optional<double> deadlineAtMs;  // milliseconds since the epoch
  std::optional<double> maxNewTokens;
  bool diagnosticOnly = false;
};

}  // namespace app

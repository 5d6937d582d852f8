#pragma once

#include <QString>

#include <optional>

namespace app {

// Sent by name in segment requests and replies.
enum class TranslationWorkloadClass { shortText, regular, longText, ultraLong };
enum class TranslationModelStrategy { smallDirect, smallSegmented, longContextSegmented };

// "short", "regular", "long", "ultraLong".
QString translationWorkloadClassName(TranslationWorkloadClass workload);
QString translationModelStrategyName(TranslationModelStrategy strategy);

// paragraphCount defaults to paragraphCountFor(text).
TranslationWorkloadClass classifyTranslationWorkload(const QString& text, std::optional<int> paragraphCount = std::nullopt,
                                                     int modelContextTokens = 8192);

struct TranslationRoutingRequest {
  QString sourceText;
  QString modelId;
  std::optional<int> paragraphCount;
  std::optional<int> modelContextTokens;
};

struct TranslationRoutingDecision {
  QString modelId;
  QString reason;
  TranslationWorkloadClass workloadClass = TranslationWorkloadClass::shortText;
  TranslationModelStrategy modelStrategy = TranslationModelStrategy::smallSegmented;
  std::optional<QString> recommendation;
  std::optional<QString> recommendedModelId;
};

// Decides direct or segmented translation for the chosen model and hints at a better fit; never
// changes or downloads a model.
class TranslationModelRouter {
 public:
  TranslationRoutingDecision route(const TranslationRoutingRequest& request) const;
};

}  // namespace app

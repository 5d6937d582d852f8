#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/features/translation/translation_state.h"

namespace app {

// The words the translation page shows for a window state: status line, hints, quality labels,
// failure notices and the language menus.
struct TranslationPageTexts {
  static QString statusText(const TranslationState& state);
  // The status line with its quality labels after " · ".
  static QString statusLabel(const TranslationState& state);
  // The labels of the ";"-separated warning codes, each once, joined with "；"; none for a blank warning.
  static std::optional<QString> qualityWarningLabel(const std::optional<QString>& warning);
  static QString sourceHint(const TranslationState& state);
  static QString translationHint(const TranslationState& state);
  static QString cloudFailureFeedbackMessage(const TranslationState& state);
  static QString requestFailureFeedbackMessage(const TranslationState& state, std::optional<int> statusCode);
  static QString captureRejectionMessage(const QString& reason);

  // The capabilities whose languages the menus offer.
  static TranslationModelCapabilities languageCapabilitiesFor(const TranslationState& state);
  static QStringList sourceLanguageEntries(const TranslationModelCapabilities& capabilities);
  static QStringList targetLanguageEntries(const TranslationModelCapabilities& capabilities,
                                           const std::optional<QString>& sourceCode);
  // The swap button: the source differs from the target and the target is not automatic.
  static bool canSwap(const TranslationState& state);
};

}  // namespace app

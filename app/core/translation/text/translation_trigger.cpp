#include "app/core/translation/text/translation_trigger.h"

#include <array>

namespace app {

namespace {
constexpr std::array<const char*, 4> kNames{"initial", "languageSwitch", "sourceEdit", "manualRetry"};
}

QString translationTriggerName(TranslationTrigger trigger) {
  return QString::fromLatin1(kNames[static_cast<std::size_t>(trigger)]);
}

QString translationTriggerText(TranslationTrigger trigger) {
  return QStringLiteral("TranslationTrigger.") + translationTriggerName(trigger);
}

TranslationTrigger translationTriggerFromWire(const QString& value) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (value == QLatin1String(kNames[i])) return static_cast<TranslationTrigger>(i);
  }
  return TranslationTrigger::initial;
}

}  // namespace app

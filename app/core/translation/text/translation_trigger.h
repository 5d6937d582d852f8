#pragma once

#include <QString>

namespace app {

// Why a translation was started; written on the wire by name.
enum class TranslationTrigger { initial, languageSwitch, sourceEdit, manualRetry };

QString translationTriggerName(TranslationTrigger trigger);
// "TranslationTrigger.sourceEdit".
QString translationTriggerText(TranslationTrigger trigger);
// The trigger of that name, else initial.
TranslationTrigger translationTriggerFromWire(const QString& value);

}  // namespace app

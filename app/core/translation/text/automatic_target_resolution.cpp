#include "app/core/translation/text/automatic_target_resolution.h"

#include "app/core/translation/text/translation_directions.h"

namespace app {

AutomaticTargetResolution AutomaticTargetResolution::resolveDetailed(const QString& source,
                                                                     const std::optional<QString>& remembered) {
  // Membership uses the untrimmed source on purpose: a code with blanks around it is no code.
  if (source.trimmed().isEmpty() || !TranslationDirections::touches(source)) throw AutomaticTargetSourceRequired();
  const QString chinese = QStringLiteral("zh-Hans");
  if (source != chinese) return {chinese, false, true, QStringLiteral("nonChineseSourceDefaultsToChinese")};
  if (remembered && *remembered != chinese && TranslationDirections::isSupportedPair(chinese, *remembered))
    return {*remembered, true, true, QStringLiteral("rememberedNonChineseTarget")};
  return {QStringLiteral("en"), false, true, QStringLiteral("defaultEnglish")};
}

QString AutomaticTargetResolution::resolve(const QString& source, const std::optional<QString>& remembered) {
  return resolveDetailed(source, remembered).targetCode;
}

QString AutomaticTargetResolution::toString() const {
  const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
  return QStringLiteral("AutomaticTargetResolution(%1, usedRememberedTarget: %2, wasAutomatic: %3, reason: %4)")
      .arg(targetCode, flag(usedRememberedTarget), flag(wasAutomatic), reason);
}

}  // namespace app

#include "app/core/translation/packs/translation_session_messages.h"

#include <QString>

#include "app/core/translation/text/translation_languages.h"

namespace app {

namespace {

QString migratedLabel(const QString& text) {
  const QString trimmed = text.trimmed();
  const QString code = TranslationLanguages::canonicalizeLegacyCode(trimmed);
  if (TranslationLanguages::productCodes().contains(code)) return TranslationLanguages::labelFor(code);
  static const std::pair<const char*, const char*> legacyNames[] = {
      {"中文", "简体中文"}, {"English", "英语"}, {"Français", "法语"}, {"Português", "葡萄牙语"}, {"العربية", "阿拉伯语"}};
  for (const auto& [legacy, label] : legacyNames) {
    if (trimmed == QString::fromUtf8(legacy)) return QString::fromUtf8(label);
  }
  return trimmed;
}

}  // namespace

common::Json TranslationMigration::migrateSession(const common::Json& session) {
  common::Json migrated = session.is_object() ? session : common::Json::object();
  for (const char* key : {"sourceLanguage", "targetLanguage", "detectedLanguage"}) {
    const auto found = migrated.find(key);
    if (found != migrated.end() && found->is_string())
      *found = migratedLabel(QString::fromStdString(found->get<std::string>())).toStdString();
  }
  const auto code = migrated.find("detectedLanguageCode");
  if (code != migrated.end() && code->is_string())
    *code = TranslationLanguages::canonicalizeLegacyCode(QString::fromStdString(code->get<std::string>())).toStdString();
  migrated["translationSchema"] = 2;
  return migrated;
}

}  // namespace app

#include "app/features/settings/page_tasks.h"

#include "app/core/foundation/storage/directory_access_validator.h"
#include "app/shared/widgets/app_feedback.h"
#include "common/log.h"

namespace app {

QString failureText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DirectoryValidationException& e) {
    return e.text();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

void reportSettingFailure(const QWidget* where, const std::exception_ptr& error) {
  const QString text = failureText(error);
  common::debugLog("settings", QStringLiteral("a setting was not saved: ") + text);
  if (where) AppFeedback::of(where).show(QStringLiteral("设置未保存：") + text, {.tone = AppFeedbackTone::error});
}

void logSettingFailure(const QString& what, const std::exception_ptr& error) {
  common::debugLog("settings", what + QStringLiteral(": ") + failureText(error));
}

}  // namespace app

#include "app/features/translation/translation_status_update.h"

#include "app/features/translation/translation_controller.h"
#include "common/log.h"

namespace app {

void applyTranslationStatusUpdate(TranslationController& controller, const TranslationModelStatusUpdate& update) {
  if (update.models)
    controller.applyModelStatusSnapshot(*update.models);
  else
    controller.applyModelStatusBroadcast(update.change);
  if (!update.asksForRefresh) return;
  [](TranslationController& target) -> QCoro::Task<void> {
    try {
      co_await target.refreshStatus();
    } catch (const std::exception& e) {
      common::debugLog("translation", QStringLiteral("status refresh failed: ") + QString::fromUtf8(e.what()));
    }
  }(controller);
}

}  // namespace app

#pragma once

#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

#include "common/json.h"

namespace app {

class MessageRegistry;
class TranslationInferenceService;

// What the main window's translation messages reach: the translation service, and the model rows
// when the window has them.
class TranslationMessageTarget {
 public:
  virtual ~TranslationMessageTarget() = default;
  virtual QCoro::Task<common::Json> translate(common::Json payload) = 0;  // the reply map
  virtual QCoro::Task<common::Json> prewarm(common::Json payload) = 0;
  virtual QCoro::Task<common::Json> prefetch(common::Json payload) = 0;
  virtual QCoro::Task<void> cancel(QString requestId) = 0;
  virtual QCoro::Task<common::Json> pairs(std::optional<QString> profile) = 0;  // a list
  virtual QCoro::Task<common::Json> profiles() = 0;                            // a list
};

std::shared_ptr<TranslationMessageTarget> translationMessageTarget(TranslationInferenceService& service);

// Replaces the "unavailable" answers of translation, prewarm, prefetch, cancellation and the pair
// and profile lists with the service's answers.
void registerTranslationMessages(MessageRegistry& registry, std::shared_ptr<TranslationMessageTarget> target);

}  // namespace app

#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QString>

#include "app/core/translation/translation_messages.h"
#include "common/json.h"

namespace app {

class MessageRegistry;
class TranslationInferenceService;

// What the main window's translation messages reach: the translation service, and the model rows
// when the window has them.
class TranslationMessageTarget {
 public:
  virtual ~TranslationMessageTarget() = default;
  virtual QCoro::Task<TranslationReply> translate(TranslationRequest request) = 0;
  virtual QCoro::Task<TranslationReply> prewarm(TranslationPrewarmRequest request) = 0;
  virtual QCoro::Task<TranslationPrefetchOutcome> prefetch(std::optional<QString> modelId) = 0;
  virtual QCoro::Task<void> cancel(QString requestId) = 0;
  virtual QCoro::Task<std::vector<TranslationPairStatus>> pairs(std::optional<TranslationQualityProfile> profile) = 0;
  virtual QCoro::Task<std::vector<TranslationProfileStatus>> profiles() = 0;
};

std::shared_ptr<TranslationMessageTarget> translationMessageTarget(TranslationInferenceService& service);

// Replaces the "unavailable" answers of translation, prewarm, prefetch, cancellation and the pair
// and profile lists with the service's answers.
void registerTranslationMessages(MessageRegistry& registry, std::shared_ptr<TranslationMessageTarget> target);

// The model rows of the main window that the model messages reach.
struct TranslationModelActions {
  std::function<QCoro::Task<common::Json>()> rows;            // status rows ("id" ...) of the models that have one
  std::function<QCoro::Task<void>(QString modelId)> install;  // download and retry
  std::function<QCoro::Task<void>(QString modelId)> cancel;
  std::function<QCoro::Task<void>(QString modelId)> uninstall;
};

// One entry per catalog model in catalog order: its status row (empty without one) with "modelId",
// "profile", "displayName" and "capabilities" set over it.
common::Json translationModelsStatus(const common::Json& rows);

// The model list and the model actions: download, retry and cancel answer {"accepted": true} once
// started and run on in the background (their failures reach the log and the model's row);
// uninstall answers once done. A blank model id fails "TRANSLATION_BAD_MODEL_ID".
void registerTranslationModelMessages(MessageRegistry& registry, TranslationModelActions actions);

}  // namespace app

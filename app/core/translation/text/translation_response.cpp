#include "app/core/translation/text/translation_response.h"

#include "app/core/translation/text/translation_provenance.h"

namespace app {

common::Json TranslationResponse::failure(const TranslationFailure& failure,
                                          const std::optional<common::Json>& sourceLanguageDetection) {
  common::Json reply = common::Json::object();
  reply["ok"] = false;
  reply["code"] = failure.code().toStdString();
  reply["error"] = failure.userMessage().toStdString();
  if (sourceLanguageDetection) reply["sourceLanguageDetection"] = *sourceLanguageDetection;
  TranslationProvenance().writeInto(reply);
  return reply;
}

}  // namespace app

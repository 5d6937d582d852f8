#include "app/core/ocr/local/ocr_recognize_message.h"

#include <stdexcept>
#include <string>

#include "app/core/ocr/local/ocr_language_provenance.h"
#include "common/json_fields.h"

namespace app {
namespace {

std::optional<QString> textField(const common::JsonField& field) {
  const common::Json* value = field.given();
  if (!value) return std::nullopt;
  if (!value->is_string()) throw std::invalid_argument("OCR request field " + std::string(field.key) + " must be text");
  return QString::fromStdString(value->get<std::string>());
}

// Failures of the inference itself carry their text; the others leave it to the caller's table.
bool replyNamesError(const QString& code) {
  for (const char* named : {"failed", "inferenceUnavailable", "inferenceSessionLost", "modelLoadFailed",
                            "inferenceFailed", "modelContractMismatch"})
    if (code == QLatin1String(named)) return true;
  return false;
}

}  // namespace

OcrRecognizeRequest ocrRecognizeRequestFromJson(const common::Json& payload) {
  OcrRecognizeRequest request;
  request.imagePath = textField(common::fieldOf(payload, "imagePath"));
  request.pipelineId = textField(common::fieldOf(payload, "pipelineId"));
  request.requestId = textField(common::fieldOf(payload, "requestId"));
  request.benchmark = common::boolOf(payload, "benchmark").value_or(false);
  request.diagnostic = common::boolOf(payload, "diagnostic").value_or(false);
  for (const char* key : {"backend", "requestedBackend"}) {
    const auto found = payload.find(key);
    if (found != payload.end() && !found->is_null()) {
      request.backend = common::textOf(payload, key).value_or(QString());
      break;
    }
  }
  request.requestType = common::textOf(payload, "requestType");
  return request;
}

common::Json ocrRecognizeReplyToJson(const OcrRecognizeOutcome& outcome) {
  if (!outcome) {
    const common::Error& error = outcome.error();
    common::Json reply = {{"ok", false}, {"code", error.code.toStdString()}};
    if (replyNamesError(error.code)) reply["error"] = error.message.toStdString();
    if (error.details.is_object())
      for (const auto& [key, value] : error.details.items()) reply[key] = value;
    return reply;
  }
  const OcrRecognition& done = *outcome;
  common::Json reply = {{"ok", true},
                        {"requestId", done.requestId.toStdString()},
                        {"pipelineId", done.pipelineId.toStdString()},
                        {"modelVersion", done.modelVersion.toStdString()},
                        {"elapsedMs", done.result.elapsedMs},
                        {"text", done.result.text.toStdString()}};
  const common::Json provenance = ocrLanguageProvenance(done.result.text);  // items() would outlive a temporary
  for (const auto& [key, value] : provenance.items()) reply[key] = value;
  reply["languageBreakdown"] = ocrLanguageBreakdown(done.result.text);
  common::Json lines = common::Json::array();
  for (const auto& line : done.result.lines) lines.push_back(line.toJson());
  reply["lines"] = std::move(lines);
  if (done.uiDiagnostic) reply["uiDiagnostic"] = *done.uiDiagnostic;
  return reply;
}

QCoro::Task<common::Json> answerOcrRecognize(OcrInferenceService& service, common::Json payload) {
  OcrRecognizeRequest request = ocrRecognizeRequestFromJson(payload);
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  QCoro::Task<OcrRecognizeOutcome> running = service.recognize(std::move(request));
  const OcrRecognizeOutcome outcome = co_await std::move(running);
  co_return ocrRecognizeReplyToJson(outcome);
}

}  // namespace app

#include "app/core/ocr/local/ocr_recognize_message.h"

#include <stdexcept>
#include <string>

#include "app/core/ocr/local/ocr_language_provenance.h"
#include "app/core/ocr/local/ocr_model_catalog.h"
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

common::Json encodeOcrLine(const OcrLine& line) {
  common::Json polygon = common::Json::array();
  for (const auto& p : line.polygon) polygon.push_back({p.x, p.y});
  const OcrBox& box = line.box;
  return {{"text", line.text.toStdString()},
          {"confidence", line.confidence},
          {"rotationDegrees", line.rotationDegrees},
          {"box", {{"left", box.left}, {"top", box.top}, {"right", box.right}, {"bottom", box.bottom}}},
          {"polygon", std::move(polygon)}};
}

common::Json encodeOcrLines(const std::vector<OcrLine>& lines) {
  common::Json list = common::Json::array();
  for (const OcrLine& line : lines) list.push_back(encodeOcrLine(line));
  return list;
}

QString ocrFailureMessageForReplyCode(const common::Json& code) {
  return ocrFailureMessageForCode(code.is_string() ? QString::fromStdString(code.get<std::string>()) : QString());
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
  const OcrLanguageProvenance provenance = ocrLanguageProvenance(done.result.text);
  reply["detectedLanguage"] = provenance.language ? common::Json(provenance.language->toStdString()) : common::Json();
  reply["languageConfidence"] = provenance.confidence;
  reply["languageDetectionMethod"] = "unicodeScript";
  reply["languageReliable"] = provenance.reliable;
  common::Json breakdown = common::Json::array();
  for (const OcrLanguageCount& n : ocrLanguageBreakdown(done.result.text))
    breakdown.push_back({{"code", n.code.toStdString()}, {"label", n.label.toStdString()}, {"count", n.count}});
  reply["languageBreakdown"] = std::move(breakdown);
  reply["lines"] = encodeOcrLines(done.result.lines);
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

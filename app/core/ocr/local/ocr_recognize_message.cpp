#include "app/core/ocr/local/ocr_recognize_message.h"

#include <string>

#include "app/core/ocr/local/ocr_language_provenance.h"
#include "app/core/ocr/local/ocr_model_catalog.h"

namespace app {
namespace {

// Failures of the inference itself carry their text; the others leave it to the caller's table.
bool replyNamesError(const QString& code) {
  for (const char* named : {"failed", "inferenceUnavailable", "inferenceSessionLost", "modelLoadFailed",
                            "inferenceFailed", "modelContractMismatch"})
    if (code == QLatin1String(named)) return true;
  return false;
}

}  // namespace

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

QCoro::Task<OcrRecognizeAnswer> answerOcrRecognize(OcrInferenceService& service, OcrRecognizeRequest request) {
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  QCoro::Task<OcrRecognizeOutcome> running = service.recognize(std::move(request));
  const OcrRecognizeOutcome outcome = co_await std::move(running);
  co_return OcrRecognizeAnswer{.wireMap = ocrRecognizeReplyToJson(outcome)};
}

}  // namespace app

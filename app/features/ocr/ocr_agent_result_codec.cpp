#include "app/features/ocr/ocr_agent_result_codec.h"

#include "app/core/ocr/local/ocr_recognize_message.h"

namespace app {

using common::Json;

Json encodeOcrAgentResult(const OcrState& s, const std::vector<OcrLine>& lines) {
  Json lineMaps = Json::array();
  for (const OcrLine& line : lines) lineMaps.push_back(encodeOcrLine(line));
  Json result = {{"agentRequestId", s.agentRequestId ? Json(s.agentRequestId->toStdString()) : Json()},
                 {"ok", s.status == OcrStatus::success},
                 {"text", s.recognizedText.toStdString()},
                 {"imagePath", s.input ? Json(s.input->path.toStdString()) : Json()},
                 {"lines", std::move(lineMaps)},
                 {"coordinateSpace", "imagePixels"},
                 {"status", ocrStatusName(s.status).toStdString()}};
  if (s.error) result["error"] = s.error->toStdString();
  if (s.status == OcrStatus::empty) result["code"] = "emptyOutput";
  if (s.status == OcrStatus::modelMissing) result["code"] = "modelMissing";
  if (s.status == OcrStatus::failed) result["code"] = "ocrFailed";
  return result;
}

Json encodeOcrAgentRequestReplaced(const QString& agentRequestId) {
  return Json{{"ok", false},
              {"agentRequestId", agentRequestId.toStdString()},
              {"code", "ocrRequestReplaced"},
              {"error", "OCR 请求已取消或被新输入替换"}};
}

}  // namespace app

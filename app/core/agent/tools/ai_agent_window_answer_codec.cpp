#include "app/core/agent/tools/ai_agent_window_answer_codec.h"

#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

std::optional<QString> responseText(const Json& map) {
  if (!map.is_object()) return std::nullopt;
  for (const char* key : {"text", "ocrText", "translatedText", "translation", "content"}) {
    if (const auto value = common::trimmedText(map, key)) return value;
  }
  const auto data = map.find("data");
  if (data != map.end() && data->is_object()) return responseText(*data);
  return std::nullopt;
}

}  // namespace

AiAgentWindowAnswer decodeAiAgentWindowAnswer(Json answer) {
  AiAgentWindowAnswer decoded;
  decoded.isMap = answer.is_object();
  if (decoded.isMap) {
    decoded.ok = common::boolOf(answer, "ok");
    decoded.code = common::textOf(answer, "code");
    decoded.error = common::textOf(answer, "error");
    decoded.message = common::textOf(answer, "message");
    decoded.path = common::nonEmptyText(answer, "path");
    decoded.resultPath = common::nonEmptyText(answer, "resultPath");
    decoded.width = common::truncatedIntegerOf(answer, "width");
    decoded.height = common::truncatedIntegerOf(answer, "height");
    decoded.text = responseText(answer);
  }
  decoded.answer = std::move(answer);
  return decoded;
}

AiAgentWindowAnswer mapOrBadResponse(AiAgentWindowAnswer answer) {
  if (answer.isMap) return answer;
  return decodeAiAgentWindowAnswer(Json{{"ok", false}, {"code", "badResponse"}});
}

Json answerWithText(const AiAgentWindowAnswer& answer) {
  Json map = answer.isMap ? answer.answer : Json::object();
  if (answer.text) map["text"] = answer.text->toStdString();
  return map;
}

}  // namespace app

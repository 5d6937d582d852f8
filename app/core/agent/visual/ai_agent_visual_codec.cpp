#include "app/core/agent/visual/ai_agent_visual_codec.h"

#include "app/core/agent/tools/ai_agent_window_answer_codec.h"
#include "app/core/agent/visual/ai_agent_visual_ocr.h"

namespace app {

using common::Json;

Json encodeVisualOutcome(const AiAgentDesktopObservation& observation) {
  Json started = {{"ok", true}, {"started", true}, {"path", observation.path.toStdString()}, {"format", "png"}};
  if (!observation.formatKnown) {
    started.update(Json{{"width", nullptr}, {"height", nullptr}});
  } else if (observation.size) {
    started.update(Json{{"width", observation.size->width()}, {"height", observation.size->height()}});
  }
  return started;
}

QCoro::Task<AiAgentWindowAnswer> visualOcrAnswer(QCoro::Task<AiAgentWindowAnswer> recognizing) {
  try {
    co_return co_await std::move(recognizing);
  } catch (const AiAgentVisualOcrFailure& failure) {
    co_return decodeAiAgentWindowAnswer(
        Json{{"ok", false}, {"code", failure.code().toStdString()}, {"error", failure.message().toStdString()}});
  }
}

Json encodeVisualOutcome(const AiAgentConfirmedCapture& capture) {
  Json result = {{"ok", true},
                 {"path", capture.path.toStdString()},
                 {"width", capture.width ? Json(*capture.width) : Json()},
                 {"height", capture.height ? Json(*capture.height) : Json()},
                 {"sourceLabel", capture.sourceLabel.toStdString()}};
  if (capture.originalPath) result["originalPath"] = capture.originalPath->toStdString();
  if (capture.resultPath) result["resultPath"] = capture.resultPath->toStdString();
  return result;
}

}  // namespace app

#include "app/core/agent/tools/ai_agent_color_sample_tools.h"

#include "app/core/agent/tools/ai_agent_color_sample_codec.h"
#include "app/core/agent/tools/ai_agent_screenshot_codec.h"
#include "app/core/agent/tools/ai_agent_visual_tool_support.h"

namespace app {

AiAgentToolDefinition AiAgentVisualColorTools::startDefinition() {
  return {"color.sample.start", "打开现有可视化取色覆盖层，返回当前屏幕观察图。", noArguments(), AiAgentToolRisk::externalAction,
          AiAgentCapability::color};
}

AiAgentToolDefinition AiAgentVisualColorTools::waitDefinition() {
  return {"color.sample.wait", "等待可视化取色点击完成，返回 HEX、RGB、HSL、HSV 和像素坐标。", noArguments(),
          AiAgentToolRisk::readOnly, AiAgentCapability::color};
}

void AiAgentVisualColorTools::registerOn(AiAgentToolRegistry& registry) const {
  using Step = ServiceStepExecutor<AiAgentWindowAnswer>;
  const auto start = [s = service_] { return s->start(); };
  const auto wait = [s = service_] { return s->wait(); };
  registry.registerTool(startDefinition(), std::make_shared<Step>(start, "visualColorStartFailed", interactiveCaptureResult));
  registry.registerTool(waitDefinition(), std::make_shared<Step>(wait, "visualColorWaitFailed", visualColorWaitResult));
}

}  // namespace app

#include "app/core/agent/tools/ai_agent_screenshot_tools.h"

#include "app/core/agent/tools/ai_agent_screenshot_codec.h"
#include "app/core/agent/tools/ai_agent_visual_tool_support.h"

namespace app {

AiAgentToolDefinition AiAgentScreenCaptureTools::definition() {
  return {"screenshot.capture", "截取当前完整桌面并返回生成的本机 PNG 文件路径。", noArguments(),
          AiAgentToolRisk::externalAction, AiAgentCapability::screenshot};
}

void AiAgentScreenCaptureTools::registerOn(AiAgentToolRegistry& registry) const {
  registry.registerTool(definition(), std::make_shared<ServiceStepExecutor<QString>>(
                                          [s = service_] { return s->capture(); }, "screenshotServiceFailed", screenCaptureResult));
}

AiAgentToolDefinition AiAgentInteractiveScreenCaptureTools::startDefinition() {
  return {"screenshot.start",
          "打开 Tolvane 现有的可见截图选区界面并返回当前界面观察图。必须先观察返回图片，再用 windows.drag 拖出选区、windows.click "
          "点击确认，最后调用 screenshot.wait 获取已确认的选区图片。",
          noArguments(), AiAgentToolRisk::externalAction, AiAgentCapability::screenshot};
}

AiAgentToolDefinition AiAgentInteractiveScreenCaptureTools::waitDefinition() {
  return {"screenshot.wait", "等待现有截图界面完成确认，并返回截图选区文件。没有确认选区时不要调用；确认后必须检查返回图片和尺寸。",
          noArguments(), AiAgentToolRisk::externalAction, AiAgentCapability::screenshot};
}

void AiAgentInteractiveScreenCaptureTools::registerOn(AiAgentToolRegistry& registry) const {
  using Step = ServiceStepExecutor<AiAgentWindowAnswer>;
  const auto start = [s = service_] { return s->start(); };
  const auto wait = [s = service_] { return s->wait(); };
  registry.registerTool(startDefinition(), std::make_shared<Step>(start, "visualCaptureStartFailed", interactiveCaptureResult));
  registry.registerTool(waitDefinition(), std::make_shared<Step>(wait, "visualCaptureWaitFailed", interactiveCaptureResult));
}

}  // namespace app

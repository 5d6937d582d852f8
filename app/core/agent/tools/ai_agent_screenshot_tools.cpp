#include "app/core/agent/tools/ai_agent_screenshot_tools.h"

#include "app/core/agent/tools/ai_agent_screenshot_codec.h"
#include "app/core/agent/tools/ai_agent_visual_tool_support.h"

namespace app {

namespace {

class ScreenCaptureExecutor final : public AiAgentToolExecutor {
 public:
  explicit ScreenCaptureExecutor(std::shared_ptr<AiAgentScreenCaptureService> service) : service_(std::move(service)) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    QElapsedTimer stopwatch;
    stopwatch.start();
    QString path;
    try {
      path = co_await service_->capture();
    } catch (...) {
      co_return serviceFailure(call, stopwatch, "screenshotServiceFailed", std::current_exception());
    }
    co_return screenCaptureResult(call, stopwatch, path);
  }

 private:
  std::shared_ptr<AiAgentScreenCaptureService> service_;
};

class InteractiveCaptureExecutor final : public AiAgentToolExecutor {
 public:
  InteractiveCaptureExecutor(std::shared_ptr<AiAgentInteractiveCaptureService> service, bool waits)
      : service_(std::move(service)), waits_(waits) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    QElapsedTimer stopwatch;
    stopwatch.start();
    AiAgentWindowAnswer answer;
    try {
      if (waits_) {
        answer = co_await service_->wait();
      } else {
        answer = co_await service_->start();
      }
    } catch (...) {
      co_return serviceFailure(call, stopwatch, waits_ ? "visualCaptureWaitFailed" : "visualCaptureStartFailed",
                               std::current_exception());
    }
    co_return interactiveCaptureResult(call, stopwatch, std::move(answer));
  }

 private:
  std::shared_ptr<AiAgentInteractiveCaptureService> service_;
  bool waits_;
};

}  // namespace

AiAgentToolDefinition AiAgentScreenCaptureTools::definition() {
  return {"screenshot.capture", "截取当前完整桌面并返回生成的本机 PNG 文件路径。", noArguments(),
          AiAgentToolRisk::externalAction, AiAgentCapability::screenshot};
}

void AiAgentScreenCaptureTools::registerOn(AiAgentToolRegistry& registry) const {
  registry.registerTool(definition(), std::make_shared<ScreenCaptureExecutor>(service_));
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
  registry.registerTool(startDefinition(), std::make_shared<InteractiveCaptureExecutor>(service_, false));
  registry.registerTool(waitDefinition(), std::make_shared<InteractiveCaptureExecutor>(service_, true));
}

}  // namespace app

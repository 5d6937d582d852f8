#include "app/core/agent/tools/ai_agent_color_sample_tools.h"

#include <QElapsedTimer>

#include "app/core/agent/tools/ai_agent_color_sample_codec.h"
#include "app/core/agent/tools/ai_agent_screenshot_codec.h"
#include "app/core/agent/tools/ai_agent_visual_tool_support.h"

namespace app {

namespace {

class VisualColorStartExecutor final : public AiAgentToolExecutor {
 public:
  explicit VisualColorStartExecutor(std::shared_ptr<AiAgentVisualColorService> service) : service_(std::move(service)) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    QElapsedTimer stopwatch;
    stopwatch.start();
    AiAgentWindowAnswer answer;
    try {
      answer = co_await service_->start();
    } catch (...) {
      co_return serviceFailure(call, stopwatch, "visualColorStartFailed", std::current_exception());
    }
    co_return interactiveCaptureResult(call, stopwatch, std::move(answer));
  }

 private:
  std::shared_ptr<AiAgentVisualColorService> service_;
};

class VisualColorWaitExecutor final : public AiAgentToolExecutor {
 public:
  explicit VisualColorWaitExecutor(std::shared_ptr<AiAgentVisualColorService> service) : service_(std::move(service)) {}

  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext&) override {
    QElapsedTimer stopwatch;
    stopwatch.start();
    AiAgentWindowAnswer answer;
    try {
      answer = co_await service_->wait();
    } catch (...) {
      co_return serviceFailure(call, stopwatch, "visualColorWaitFailed", std::current_exception());
    }
    co_return visualColorWaitResult(call, stopwatch, std::move(answer));
  }

 private:
  std::shared_ptr<AiAgentVisualColorService> service_;
};

}  // namespace

AiAgentToolDefinition AiAgentVisualColorTools::startDefinition() {
  return {"color.sample.start", "打开现有可视化取色覆盖层，返回当前屏幕观察图。", noArguments(), AiAgentToolRisk::externalAction,
          AiAgentCapability::color};
}

AiAgentToolDefinition AiAgentVisualColorTools::waitDefinition() {
  return {"color.sample.wait", "等待可视化取色点击完成，返回 HEX、RGB、HSL、HSV 和像素坐标。", noArguments(),
          AiAgentToolRisk::readOnly, AiAgentCapability::color};
}

void AiAgentVisualColorTools::registerOn(AiAgentToolRegistry& registry) const {
  registry.registerTool(startDefinition(), std::make_shared<VisualColorStartExecutor>(service_));
  registry.registerTool(waitDefinition(), std::make_shared<VisualColorWaitExecutor>(service_));
}

}  // namespace app

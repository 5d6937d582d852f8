#pragma once

#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "app/core/agent/tools/ai_agent_window_answer.h"

namespace app {

// A silent capture of the whole desktop; the PNG file's path.
class AiAgentScreenCaptureService {
 public:
  virtual ~AiAgentScreenCaptureService() = default;
  virtual QCoro::Task<QString> capture() = 0;
};

// The visible capture overlay: `start` answers an observation image of the open overlay, `wait`
// the region the user (or the agent's input) confirmed.
class AiAgentInteractiveCaptureService {
 public:
  virtual ~AiAgentInteractiveCaptureService() = default;
  virtual QCoro::Task<AiAgentWindowAnswer> start() = 0;
  virtual QCoro::Task<AiAgentWindowAnswer> wait() = 0;
};

class AiAgentScreenCaptureServiceAdapter final : public AiAgentScreenCaptureService {
 public:
  using Capture = std::function<QCoro::Task<QString>()>;
  explicit AiAgentScreenCaptureServiceAdapter(Capture capture) : capture_(std::move(capture)) {}
  QCoro::Task<QString> capture() override { return capture_(); }

 private:
  Capture capture_;
};

// screenshot.capture.
class AiAgentScreenCaptureTools {
 public:
  explicit AiAgentScreenCaptureTools(std::shared_ptr<AiAgentScreenCaptureService> service) : service_(std::move(service)) {}
  static AiAgentToolDefinition definition();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  std::shared_ptr<AiAgentScreenCaptureService> service_;
};

// screenshot.start and screenshot.wait.
class AiAgentInteractiveScreenCaptureTools {
 public:
  explicit AiAgentInteractiveScreenCaptureTools(std::shared_ptr<AiAgentInteractiveCaptureService> service)
      : service_(std::move(service)) {}
  static AiAgentToolDefinition startDefinition();
  static AiAgentToolDefinition waitDefinition();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  std::shared_ptr<AiAgentInteractiveCaptureService> service_;
};

}  // namespace app

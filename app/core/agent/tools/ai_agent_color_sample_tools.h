#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "app/core/agent/tools/ai_agent_window_answer.h"

namespace app {

// The desktop's global colour picker: `start` opens it and answers an observation image, `wait`
// the picked sample ({"ok": true} and the sample's entries).
class AiAgentVisualColorService {
 public:
  virtual ~AiAgentVisualColorService() = default;
  virtual QCoro::Task<AiAgentWindowAnswer> start() = 0;
  virtual QCoro::Task<AiAgentWindowAnswer> wait() = 0;
};

// color.sample.start and color.sample.wait.
class AiAgentVisualColorTools {
 public:
  explicit AiAgentVisualColorTools(std::shared_ptr<AiAgentVisualColorService> service) : service_(std::move(service)) {}
  static AiAgentToolDefinition startDefinition();
  static AiAgentToolDefinition waitDefinition();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  std::shared_ptr<AiAgentVisualColorService> service_;
};

}  // namespace app

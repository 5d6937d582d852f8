#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "common/json.h"

namespace app {

// The desktop's global colour picker: `start` opens it and answers an observation image, `wait`
// the picked sample ({"ok": true} and the sample's entries).
class AiAgentVisualColorService {
 public:
  virtual ~AiAgentVisualColorService() = default;
  virtual QCoro::Task<common::Json> start() = 0;
  virtual QCoro::Task<common::Json> wait() = 0;
};

class AiAgentVisualColorServiceAdapter final : public AiAgentVisualColorService {
 public:
  using Step = std::function<QCoro::Task<common::Json>()>;
  AiAgentVisualColorServiceAdapter(Step start, Step wait) : start_(std::move(start)), wait_(std::move(wait)) {}
  QCoro::Task<common::Json> start() override { return start_(); }
  QCoro::Task<common::Json> wait() override { return wait_(); }

 private:
  Step start_;
  Step wait_;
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

#include "app/core/agent/tools/ai_agent_tool_registry.h"

#include <exception>
#include <optional>

#include "common/async_event.h"
#include "common/exception_text.h"

namespace app {

namespace {

// The first of "the awaited task ended" and "the task was stopped".
template <typename T>
struct CancellableRace {
  std::optional<T> value;
  std::exception_ptr error;
  bool finished = false;
  common::AsyncEvent event;
};

// Awaits the task on its own frame so the caller can leave when the user stops.
template <typename T>
QCoro::Task<void> forwardResult(QCoro::Task<T> task, std::shared_ptr<CancellableRace<T>> race) {
  try {
    race->value.emplace(co_await task);
  } catch (...) {
    race->error = std::current_exception();
  }
  race->finished = true;
  race->event.set();
}

// Waits for the task or for the cancellation, whichever comes first. nullopt: stopped.
template <typename T>
QCoro::Task<std::optional<T>> raceCancellation(QCoro::Task<T> task, common::CancelToken cancellation) {
  auto race = std::make_shared<CancellableRace<T>>();
  const int callbackId = cancellation.onCancel([race](const QString&) { race->event.set(); });
  // Dropped on purpose: QCoro keeps a detached coroutine alive until it ends.
  forwardResult<T>(std::move(task), race);
  co_await race->event.wait();
  cancellation.removeCallback(callbackId);
  if (!race->finished) co_return std::nullopt;
  if (race->error) std::rethrow_exception(race->error);
  co_return std::move(race->value);
}

// By value: the frame keeps what the executor refers to after the registry has stopped waiting.
QCoro::Task<AiAgentToolResult> runExecutor(std::shared_ptr<AiAgentToolExecutor> executor, AiAgentToolCall call,
                                           AiAgentToolExecutionContext context) {
  co_return co_await executor->execute(call, context);
}

QCoro::Task<bool> askPermission(AiAgentToolDefinition definition, AiAgentToolCall call, AiAgentToolExecutionContext context) {
  co_return co_await AiAgentToolRegistry::isAllowed(definition, call, context);
}

AiAgentToolResult cancelledResult(const AiAgentToolCall& call) {
  return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("cancelled"), QStringLiteral("任务已取消"));
}

}  // namespace

AiAgentToolRegistry::AiAgentToolRegistry(AiAgentCapabilityPreferences capabilities)
    : capabilities_(std::move(capabilities)) {}

const AiAgentToolRegistration& AiAgentToolRegistry::registerTool(AiAgentToolDefinition definition,
                                                                 std::shared_ptr<AiAgentToolExecutor> executor) {
  for (auto& tool : tools_) {
    if (tool.definition.name == definition.name) {
      tool = {std::move(definition), std::move(executor)};
      return tool;
    }
  }
  tools_.push_back({std::move(definition), std::move(executor)});
  return tools_.back();
}

std::vector<AiAgentToolDefinition> AiAgentToolRegistry::definitions() const {
  std::vector<AiAgentToolDefinition> result;
  result.reserve(tools_.size());
  for (const auto& tool : tools_) result.push_back(tool.definition);
  return result;
}

std::vector<AiToolWireDefinition> AiAgentToolRegistry::wireDefinitions() const {
  std::vector<AiToolWireDefinition> result;
  result.reserve(tools_.size());
  for (const auto& tool : tools_) result.push_back(tool.definition);
  return result;
}

const AiAgentToolRegistration* AiAgentToolRegistry::find(const QString& name) const {
  for (const auto& tool : tools_) {
    if (tool.definition.name == name) return &tool;
  }
  return nullptr;
}

QCoro::Task<bool> AiAgentToolRegistry::isAllowed(const AiAgentToolDefinition& definition, const AiAgentToolCall& call,
                                                 const AiAgentToolExecutionContext& context) {
  if (context.permissionMode == AiAgentPermissionMode::full) co_return true;
  if (context.permissionMode == AiAgentPermissionMode::smart && definition.risk == AiAgentToolRisk::readOnly) {
    co_return true;
  }
  if (!context.approve) co_return false;
  co_return co_await context.approve(call, definition);
}

QCoro::Task<AiAgentToolResult> AiAgentToolRegistry::execute(AiAgentToolCall call, AiAgentToolExecutionContext context) {
  // Copied: the registration may be replaced while this call waits.
  const AiAgentToolRegistration* found = find(call.name);
  if (!found) {
    co_return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("unknownTool"),
                                         QStringLiteral("未注册的工具：") + call.name);
  }
  const AiAgentToolRegistration tool = *found;
  if (!co_await capabilities_.isEnabled(tool.definition.capability)) {
    co_return AiAgentToolResult::failure(
        call.id, call.name, QStringLiteral("capabilityDisabled"),
        QStringLiteral("能力未安装或已关闭：") + aiAgentCapabilityLabel(tool.definition.capability));
  }
  if (context.cancellation.isCancelled()) co_return cancelledResult(call);

  const std::optional<bool> allowed =
      co_await raceCancellation<bool>(askPermission(tool.definition, call, context), context.cancellation);
  if (!allowed || context.cancellation.isCancelled()) co_return cancelledResult(call);
  if (!*allowed) {
    co_return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("permissionDenied"),
                                         QStringLiteral("用户未授权执行此操作"));
  }

  try {
    std::optional<AiAgentToolResult> result =
        co_await raceCancellation<AiAgentToolResult>(runExecutor(tool.executor, call, context), context.cancellation);
    if (!result) co_return cancelledResult(call);
    co_return std::move(*result);
  } catch (...) {
    co_return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("toolFailed"),
                                         common::exceptionText(std::current_exception()));
  }
}

}  // namespace app

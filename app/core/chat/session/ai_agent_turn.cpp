#include "app/core/chat/session/ai_agent_turn.h"

#include <QStringList>

#include <map>

#include "app/core/chat/session/ai_image_delivery.h"
#include "app/core/ai/gateway/ai_failure_diagnostics.h"
#include "common/json_fields.h"

namespace app {
namespace {

using ai::AiFailureCode;
using ai::AiGatewayFailure;
using ai::AiGatewayMessage;
using ai::AiGatewayResponse;

AiGatewayFailure turnEnded(const char* message) {
  AiGatewayFailure::Details details;
  details.showInComposer = false;
  return AiGatewayFailure(AiFailureCode::providerUnavailable, QString::fromUtf8(message), false, details);
}

QCoro::Task<void> pauseThenCheck(AiAgentTurnHost& host, common::CancelToken cancel) {
  auto waiting = host.waitIfTaskPaused(cancel);  // named: see runAgentTurn
  co_await waiting;
  if (cancel.isCancelled()) throw cancelledTurnFailure();
}

QString callNames(const std::vector<AiAgentToolCall>& calls) {
  QStringList names;
  for (const auto& call : calls) names << call.name;
  return names.join(QStringLiteral("、"));
}

// The remembered image path of a recognised text goes to a translation of that text.
AiAgentToolCall withRememberedImagePath(const AiAgentToolCall& call, const std::map<QString, QString>& ocrPaths) {
  if (call.name != QLatin1String("translation.translate") || !call.arguments.is_object() ||
      call.arguments.contains("imagePath")) {
    return call;
  }
  const auto text = common::textOf(call.arguments, "text");
  if (!text) return call;
  const auto it = ocrPaths.find(text->trimmed());
  if (it == ocrPaths.end()) return call;
  AiAgentToolCall handed = call;
  handed.arguments["imagePath"] = it->second.toStdString();
  return handed;
}

void rememberOcrPath(const AiAgentToolCall& call, const AiAgentToolResult& result, std::map<QString, QString>& ocrPaths) {
  if (!result.ok || call.name != QLatin1String("ocr.recognize") || !result.data) return;
  const auto text = common::textOf(*result.data, "text");
  const auto path = common::textOf(call.arguments, "imagePath");
  if (!text || text->trimmed().isEmpty() || !path || path->isEmpty()) return;
  ocrPaths[text->trimmed()] = *path;
}

QCoro::Task<bool> refuse() { co_return false; }

// Not a coroutine: GCC 12 destroys closures made inside a coroutine twice.
AiAgentToolExecutionContext executionContext(AiAgentTurnHost& host, const AiAgentTurnRequest& turn,
                                             const AiAgentToolCall& call) {
  AiAgentToolExecutionContext context;
  context.permissionMode = host.permissionMode();
  AiAgentApprovalBroker* approvals = turn.approvals;
  const common::CancelToken cancel = turn.cancel;
  context.approve = [approvals, cancel](const AiAgentToolCall& asked, const AiAgentToolDefinition& definition) -> QCoro::Task<bool> {
    if (!approvals) return refuse();
    return approvals->request(asked, definition, cancel);
  };
  context.progress = [&host, call, cancel](const AiAgentToolProgressEvent& event) {
    if (!cancel.isCancelled()) host.reportToolProgress(call, event, cancel);
  };
  context.cancellation = cancel;
  return context;
}

QString failureReason(const AiAgentToolResult& result, const char* fallback) {
  if (result.error && !result.error->isEmpty()) return *result.error;
  if (result.code && !result.code->isEmpty()) return *result.code;
  return QString::fromUtf8(fallback);
}

// The messages that show the model the images a tool returned, or tell it why it cannot see them.
std::vector<AiGatewayMessage> imageMessages(const AiAgentToolCall& call, const AiAgentToolResult& result,
                                            bool modelSupportsImages) {
  std::vector<AiGatewayMessage> messages;
  for (const ToolInput& attachment : result.attachments) {
    if (!ai::isImageAttachment(attachment)) continue;
    AiGatewayMessage message;
    message.role = QStringLiteral("user");
    if (modelSupportsImages) {
      message.content = QStringLiteral("工具 ") + call.name +
                        QStringLiteral(" 返回了这张图像。请先观察图像内容，再决定下一步操作；如果需要标注或马赛克，必须使用图像中的实际像素坐标。");
      message.attachments = {attachment};
    } else if (call.name == QLatin1String("annotation.open") || call.name == QLatin1String("annotation.openHistory")) {
      message.content = QStringLiteral(
          "当前模型不支持图片输入。若批注目标是图片中的文字行，调用 ocr.recognize 获取真实 lines/box 坐标，再对匹配文字的原图区域调用 "
          "annotation.addMark；不要猜测坐标。若目标是 Logo 等非文字对象，明确说明需要图片输入模型。");
    } else if (call.name != QLatin1String("annotation.export")) {
      message.content = QStringLiteral(
          "工具返回了图像文件，但当前模型不支持图片输入，无法可靠识别图像中的 Logo 或敏感数据坐标。请停止视觉标注步骤并明确说明需要切换到支持图片输入的模型。");
    } else {
      continue;
    }
    messages.push_back(std::move(message));
  }
  return messages;
}

AiGatewayMessage assistantMessage(const AiGatewayResponse& response) {
  AiGatewayMessage message;
  message.role = QStringLiteral("assistant");
  message.content = response.content;
  message.reasoning = response.reasoning;
  message.toolCalls = response.toolCalls;
  return message;
}

AiGatewayMessage toolMessage(const AiAgentToolCall& call, const AiAgentToolResult& result) {
  AiGatewayMessage message;
  message.role = QStringLiteral("tool");
  message.content = result.content();
  message.toolUseId = call.id;
  message.toolName = call.name;
  return message;
}

// What one turn keeps between its calls and rounds.
struct TurnState {
  explicit TurnState(const AiAgentTurnRequest& turn) : delivery(turn.userText, turn.userAttachments), transcript(turn.request.messages) {}
  AiImageDelivery delivery;
  std::vector<AiGatewayMessage> transcript;
  std::vector<AiGatewayMessage> roundImages;
  std::map<QString, QString> ocrPaths;
};

void recordResult(AiAgentTurnHost& host, const AiAgentTurnRequest& turn, TurnState& state, const AiAgentToolCall& call,
                  const AiAgentToolResult& result) {
  rememberOcrPath(call, result, state.ocrPaths);
  state.transcript.push_back(toolMessage(call, result));
  host.addHistoryColors(result);
  host.setReplyAttachments(state.delivery.collect(call, result));
  for (auto& message : imageMessages(call, result, turn.modelSupportsImages)) state.roundImages.push_back(std::move(message));
  if (result.ok) {
    host.setTaskStep(call.id, QStringLiteral("已完成"), AiAgentToolProgressStatus::complete);
    host.showReplyContent(QStringLiteral("已执行：") + call.name);
    return;
  }
  host.setTaskStep(call.id, ai::redactAiDiagnostics(QStringLiteral("工具执行失败：") + failureReason(result, "未返回原因")),
                   AiAgentToolProgressStatus::failed);
  host.showReplyContent(ai::redactAiDiagnostics(QStringLiteral("工具失败：") + call.name + QStringLiteral("（") +
                                                failureReason(result, "未知错误") + QStringLiteral("）")));
  if (result.code == QStringLiteral("HISTORY_REVISION_CONFLICT")) {
    throw turnEnded("历史记录版本冲突，任务已停止。请重新载入记录或保存副本后继续；未执行后续工具。");
  }
}

// Locals at function scope and every task named before it is awaited: GCC 12 mis-destroys
// locals of nested blocks around a co_await and temporaries of a co_await expression.
QCoro::Task<void> runCall(AiAgentTurnHost& host, const AiAgentTurnRequest& turn, TurnState& state, AiAgentToolCall asked) {
  auto paused = pauseThenCheck(host, turn.cancel);
  co_await paused;
  host.setTaskStep(asked.id, QStringLiteral("正在执行"), AiAgentToolProgressStatus::active);
  const AiAgentToolCall call = withRememberedImagePath(asked, state.ocrPaths);
  auto executed = turn.registry->execute(call, executionContext(host, turn, call));
  const AiAgentToolResult result = co_await executed;
  if (turn.cancel.isCancelled()) throw cancelledTurnFailure();
  recordResult(host, turn, state, call, result);
}

QCoro::Task<AiGatewayResponse> nextRound(ai::AiChatGateway& gateway, AiAgentTurnHost& host, const AiAgentTurnRequest& turn,
                                         TurnState& state) {
  state.transcript.insert(state.transcript.end(), state.roundImages.begin(), state.roundImages.end());
  auto paused = pauseThenCheck(host, turn.cancel);
  co_await paused;
  ai::AiGatewayRequest next = turn.request;
  next.messages = state.transcript;
  next.maxOutputTokens.reset();
  auto sent = gateway.send(std::move(next), turn.cancel);
  co_return co_await sent;
}

}  // namespace

AiGatewayFailure cancelledTurnFailure() {
  return AiGatewayFailure(AiFailureCode::cancelled, QStringLiteral("已取消 AI 请求"), false);
}

QCoro::Task<AiGatewayResponse> runAgentTurn(ai::AiChatGateway& gateway, AiAgentTurnHost& host, AiAgentTurnRequest turn) {
  auto paused = pauseThenCheck(host, turn.cancel);
  co_await paused;
  auto first = gateway.send(turn.request, turn.cancel);
  AiGatewayResponse response = co_await first;
  if (turn.cancel.isCancelled()) throw cancelledTurnFailure();  // the host may be gone
  if (!turn.registry || response.toolCalls.empty()) co_return response;

  TurnState state(turn);
  std::vector<AiAgentToolCall> calls;
  std::size_t index = 0;
  for (int round = 0; !response.toolCalls.empty(); ++round) {
    if (round >= kMaxAgentRounds) throw turnEnded("工具调用超过 32 步，任务已停止以避免无限执行");
    calls = response.toolCalls;
    host.addTaskSteps(calls);
    host.showReplyWork(QStringLiteral("正在执行：") + callNames(calls), response.reasoning, response.thinkingCount);
    state.transcript.push_back(assistantMessage(response));
    state.roundImages.clear();
    for (index = 0; index < calls.size(); ++index) co_await runCall(host, turn, state, calls[index]);
    response = co_await nextRound(gateway, host, turn, state);
    if (turn.cancel.isCancelled()) throw cancelledTurnFailure();
  }
  co_return response;
}

}  // namespace app

#include "app/core/chat/session/ai_reply_failure.h"

#include <QStringBuilder>
#include <QStringList>

#include "app/core/ai/gateway/ai_failure_diagnostics.h"

namespace app {

QString failedReplyContent(const QString& content, const ai::AiGatewayFailure& failure) {
  if (content.isEmpty()) return QStringLiteral("请求未完成：") + failure.message();
  // Built in one piece: a reply of megabytes copied once per "+" held the window's loop for frames.
  return content % QStringLiteral("\n\n请求未完成：") % failure.message() % QStringLiteral("（已保留生成内容和工具结果）");
}

QString failedReplyDiagnostics(const ai::AiGatewayFailure& failure, const AiReplyFailureContext& context) {
  QString when = context.at.toText();
  when.replace(QLatin1Char('T'), QLatin1Char(' '));
  QStringList lines{
      failure.message(),
      QStringLiteral("发生时间：") + when,
      QStringLiteral("供应商：") + context.providerName,
      QStringLiteral("模型：") + context.modelId,
      QStringLiteral("模式：") + chatEnumName(context.mode),
      QStringLiteral("错误类型：") + failure.category().value_or(ai::aiFailureCodeName(failure.code())),
      QStringLiteral("HTTP：") +
          (failure.statusCode() ? QString::number(*failure.statusCode()) : QStringLiteral("无 HTTP 响应")),
  };
  if (failure.requestId()) lines << QStringLiteral("请求 ID：") + *failure.requestId();
  lines << QStringLiteral("处理建议：") + (failure.retryable() ? QStringLiteral("稍后可重试；Work 请先核对已完成步骤，避免重复执行。")
                                                              : QStringLiteral("请按中文说明调整配置或输入后重新发送。"));
  lines << failure.providerResponseBody().value_or(QStringLiteral("没有供应商响应正文"));
  return ai::redactAiDiagnostics(lines.join(QLatin1Char('\n')));
}

}  // namespace app

#include "app/core/account/session/feedback_messages.h"

#include "app/core/account/account_messages.h"
#include "app/core/account/session/api_exception.h"
#include "app/core/account/session/failure_report.h"
#include "app/core/foundation/messaging/message_line.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/account/session/feedback_wire.h"
#include "app/core/foundation/channel/channel_error.h"

namespace app::account {

using common::Json;

FeedbackSubmitRequest decodeFeedbackSubmitRequest(const Json& payload) {
  const auto it = payload.find("report");
  std::optional<FailureReport> report = it == payload.end() ? std::nullopt : failureReportFromPayload(*it);
  if (!report) throw ChannelError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("消息中的失败报告格式无效"));
  return {std::move(*report)};
}

Json encodeFeedbackSubmitRequest(const FeedbackSubmitRequest& request) {
  return Json{{"report", failureReportPayload(request.report)}};
}

FeedbackReceipt decodeFeedbackSubmitReply(const Json& reply) {
  const auto id = reply.is_object() ? reply.find("feedbackId") : reply.end();
  if (!reply.is_object() || id == reply.end() || !id->is_string() || id->get<std::string>().empty()) {
    throw contractFailure(QStringLiteral("主窗口返回的日志回执无效"));
  }
  return FeedbackReceipt{QString::fromStdString(id->get<std::string>())};
}

Json encodeFeedbackSubmitReply(const FeedbackReceipt& receipt) { return Json{{"feedbackId", receipt.feedbackId.toStdString()}}; }

void addFeedbackMessage(MessageRegistry& registry, std::shared_ptr<ApiClient> api) {
  registry.add(kAccountFeedback, [api](FeedbackSubmitRequest request) -> QCoro::Task<FeedbackReceipt> {
    try {
      FeedbackClient client(api);
      FeedbackReceipt receipt = co_await client.submit(std::move(request.report));
      co_return receipt;
    } catch (const ApiException& e) {
      throw ChannelError(kFeedbackFailedCode, e.message(), Json{{"kind", apiFailureKindName(e.kind()).toStdString()}});
    }
  });
}

std::function<QCoro::Task<FeedbackReceipt>(FailureReport)> feedbackThroughMainWindow(MainWindowCall invokeMain) {
  const MessageLine line([invokeMain](MessageName method, QString, Json payload) { return invokeMain(method, std::move(payload)); });
  return [line](FailureReport report) -> QCoro::Task<FeedbackReceipt> {
    std::optional<FeedbackReceipt> receipt;
    try {
      QCoro::Task<FeedbackReceipt> sending = line.send(kAccountFeedback, FeedbackSubmitRequest{std::move(report)});
      receipt = co_await std::move(sending);
    } catch (const ChannelError& e) {
      if (e.code() != kFeedbackFailedCode) throw;
      const Json& details = e.details();
      const QString kind = details.is_object() && details.value("kind", Json()).is_string()
                               ? QString::fromStdString(details["kind"].get<std::string>())
                               : QString();
      throw ApiException(apiFailureKindFromName(kind).value_or(ApiFailureKind::application), e.message());
    }
    co_return std::move(*receipt);
  };
}

}  // namespace app::account

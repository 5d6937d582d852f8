#include "app/core/account/session/feedback_messages.h"

#include "app/core/account/account_message_names.h"
#include "app/core/account/session/api_exception.h"
#include "app/core/account/session/failure_report.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/account/session/feedback_wire.h"
#include "app/core/foundation/channel/channel_error.h"

namespace app::account {

using common::Json;

void addFeedbackMessage(MessageRegistry& registry, std::shared_ptr<ApiClient> api) {
  registry.add(kAccountFeedbackSubmit, [api](MessageContext call) -> QCoro::Task<Json> {
    const auto it = call.payload.find("report");
    std::optional<FailureReport> report =
        it == call.payload.end() ? std::nullopt : failureReportFromPayload(*it);
    if (!report) throw ChannelError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("消息中的失败报告格式无效"));
    try {
      FeedbackClient client(api);
      const FeedbackReceipt receipt = co_await client.submit(std::move(*report));
      co_return Json{{"feedbackId", receipt.feedbackId.toStdString()}};
    } catch (const ApiException& e) {
      throw ChannelError(kFeedbackFailedCode, e.message(), Json{{"kind", apiFailureKindName(e.kind()).toStdString()}});
    }
  });
}

std::function<QCoro::Task<FeedbackReceipt>(FailureReport)> feedbackThroughMainWindow(MainWindowCall invokeMain) {
  return [invokeMain](FailureReport report) -> QCoro::Task<FeedbackReceipt> {
    Json payload{{"report", failureReportPayload(report)}};
    Json reply;
    try {
      QCoro::Task<Json> call = invokeMain(kAccountFeedbackSubmit, std::move(payload));
      reply = co_await std::move(call);
    } catch (const ChannelError& e) {
      if (e.code() != kFeedbackFailedCode) throw;
      const Json& details = e.details();
      const QString kind = details.is_object() && details.value("kind", Json()).is_string()
                               ? QString::fromStdString(details["kind"].get<std::string>())
                               : QString();
      throw ApiException(apiFailureKindFromName(kind).value_or(ApiFailureKind::application), e.message());
    }
    const auto id = reply.is_object() ? reply.find("feedbackId") : reply.end();
    if (!reply.is_object() || id == reply.end() || !id->is_string() || id->get<std::string>().empty()) {
      throw contractFailure(QStringLiteral("主窗口返回的日志回执无效"));
    }
    co_return FeedbackReceipt{QString::fromStdString(id->get<std::string>())};
  };
}

}  // namespace app::account

#include "app/core/account/session/feedback_client.h"

#include "app/core/account/session/api_client_wire.h"
#include "app/core/account/session/failure_report.h"
#include "app/core/account/session/feedback_wire.h"

namespace app::account {

QCoro::Task<FeedbackReceipt> FeedbackClient::submit(FailureReport report) {
  const QString path = QString::fromUtf8("/app/feedback/logs");
  const auto api = api_;
  ApiCallArgs args;
  args.data = failureReportPayload(report);
  const common::Json envelope = co_await api->call("POST", path, std::move(args));
  co_return readFeedbackReceipt(envelope, path);
}

}  // namespace app::account

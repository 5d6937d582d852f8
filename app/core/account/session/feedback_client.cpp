#include "app/core/account/session/feedback_client.h"

#include "app/core/account/session/api_client.h"
#include "app/core/account/session/api_reply_fields.h"
#include "app/core/account/session/failure_report.h"
#include "common/json_fields.h"

namespace app::account {

QCoro::Task<FeedbackReceipt> FeedbackClient::submit(FailureReport report) {
  const QString path = QString::fromUtf8("/app/feedback/logs");
  const auto api = api_;
  ApiCallArgs args;
  args.data = report.payload();
  const common::Json envelope = co_await api->call("POST", path, std::move(args));
  const common::Json data = requireDataMap(envelope, path);
  FeedbackReceipt receipt{requireString(common::fieldOf(data, "feedbackId"), path)};
  optionalBool(common::fieldOf(data, "idempotent"), path);  // checked, not kept
  co_return receipt;
}

}  // namespace app::account

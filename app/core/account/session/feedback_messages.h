#pragma once

#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/account/session/failure_report.h"
#include "app/core/account/session/feedback_client.h"
#include "app/core/foundation/messaging/message_name.h"
#include "common/json.h"

namespace app {
class MessageRegistry;
}

namespace app::account {

class ApiClient;

// The error code of a refused send; its details carry the failure's "kind".
inline const QString kFeedbackFailedCode = QStringLiteral("ACCOUNT_FEEDBACK_FAILED");

// "account.feedbackSubmit": {"report": the report's payload}; answered {"feedbackId"}.
struct FeedbackSubmitRequest {
  FailureReport report;
};

// A payload that is not a report's is refused with INVALID_ARGUMENT.
FeedbackSubmitRequest decodeFeedbackSubmitRequest(const common::Json& payload);
common::Json encodeFeedbackSubmitRequest(const FeedbackSubmitRequest& request);
// A reply without a non-blank text "feedbackId" throws a contract ApiException.
FeedbackReceipt decodeFeedbackSubmitReply(const common::Json& reply);
common::Json encodeFeedbackSubmitReply(const FeedbackReceipt& receipt);

// Answers kAccountFeedback over `api`: a tool-group window's failure report, sent by the main
// window, which alone holds the service client and the sign-in token. A payload that is not a
// report's is refused before anything is sent.
void addFeedbackMessage(MessageRegistry& registry, std::shared_ptr<ApiClient> api);

// A call on the main window: method and payload in, its reply out (ChannelError on an error reply).
using MainWindowCall = std::function<QCoro::Task<common::Json>(MessageName method, common::Json payload)>;

// The report sender of a tool-group window: through the main window, its refusals coming back as
// ApiException of the same kind and message.
std::function<QCoro::Task<FeedbackReceipt>(FailureReport)> feedbackThroughMainWindow(MainWindowCall invokeMain);

}  // namespace app::account

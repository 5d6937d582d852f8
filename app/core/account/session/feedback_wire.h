#pragma once

#include <optional>

#include "app/core/account/session/failure_report.h"
#include "app/core/account/session/feedback_client.h"
#include "common/json.h"

// The feedback endpoint's body, which is also a report's form in a message between windows, and
// its reply.
namespace app::account {

common::Json failureReportPayload(const FailureReport& report);
// A report built elsewhere (another window's) from its payload: the same members in the same
// order and types, within their bounds, the summary redacted again; nullopt for anything else.
std::optional<FailureReport> failureReportFromPayload(const common::Json& payload);

// Throws a contract ApiException naming `path` and the field.
FeedbackReceipt readFeedbackReceipt(const common::Json& envelope, const QString& path);

}  // namespace app::account

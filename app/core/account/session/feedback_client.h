#pragma once

#include <QString>

#include <memory>

#include "app/core/account/session/failure_report.h"

#include <qcoro/qcorotask.h>

namespace app::account {

class ApiClient;

struct FeedbackReceipt {
  QString feedbackId;
};

// Posts a failure report to the service's feedback endpoint.
class FeedbackClient {
 public:
  explicit FeedbackClient(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  // Throws ApiException.
  QCoro::Task<FeedbackReceipt> submit(FailureReport report);

 private:
  std::shared_ptr<ApiClient> api_;
};

}  // namespace app::account

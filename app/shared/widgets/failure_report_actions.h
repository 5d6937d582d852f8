#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/account/session/failure_report.h"
#include "app/core/account/session/feedback_client.h"

class QLabel;

namespace app {

class AppDialogButton;
class AppDialogErrorBanner;

// Sends a failure report to the maker's service; throws ApiException.
using FeedbackSubmit = std::function<QCoro::Task<account::FeedbackReceipt>(account::FailureReport)>;

// The window's way of sending reports, kept on its root widget; found from any widget below it.
void installFeedbackSubmit(QWidget* root, FeedbackSubmit submit);
FeedbackSubmit feedbackSubmitFor(const QWidget* widget);

// The action row of the request failure dialog: copy the log, send the report (once), close.
class FailureReportActions : public QWidget {
  Q_OBJECT

 public:
  FailureReportActions(account::FailureReport report, QString copyText, FeedbackSubmit submit,
                       QWidget* parent = nullptr);

  QString sendLabel() const;
  bool sendEnabled() const { return !sending_ && !receipt_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<account::FeedbackReceipt>& receipt() const { return receipt_; }
  void copy();
  QCoro::Task<void> send();

 private:
  void refresh();
  void notifySent();

  account::FailureReport report_;
  QString copyText_;
  FeedbackSubmit submit_;
  bool sending_ = false;
  std::optional<account::FeedbackReceipt> receipt_;
  std::optional<QString> error_;
  AppDialogErrorBanner* banner_;
  QLabel* receiptLine_;
  AppDialogButton* sendButton_;
};

}  // namespace app

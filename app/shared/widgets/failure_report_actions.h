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

// What the user can do about a failure in place of sending its report (one of the settings when
// nothing is set up): the label of the main button and what it does after the dialog closed.
struct FailureRemedy {
  QString label;
  std::function<void()> run;
};

// The action row of the request failure dialog: copy the log, send the report (once) or take the
// failure's remedy, close.
class FailureReportActions : public QWidget {
  Q_OBJECT

 public:
  FailureReportActions(account::FailureReport report, QString copyText, FeedbackSubmit submit,
                       std::optional<FailureRemedy> remedy = std::nullopt, QWidget* parent = nullptr);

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
  std::optional<FailureRemedy> remedy_;
  bool sending_ = false;
  std::optional<account::FeedbackReceipt> receipt_;
  std::optional<QString> error_;
  AppDialogErrorBanner* banner_;
  QLabel* receiptLine_;
  AppDialogButton* sendButton_;
};

}  // namespace app

#pragma once

#include <QString>

#include <optional>

#include "app/core/account/session/failure_report.h"
#include "app/shared/widgets/failure_report_actions.h"

class QWidget;

namespace app {

class AppDialog;

struct AppRequestFailureOptions {
  std::optional<QString> diagnosticContext;
  QString errorCode = QStringLiteral("request_failed");
  QString errorLocation = QStringLiteral("ai.request");
  std::optional<account::FailureReport> report;  // none: built from the arguments
  std::optional<int> statusCode;
  QString title = QStringLiteral("AI 请求失败");
  FeedbackSubmit submit;  // none: the window's (installFeedbackSubmit)
  std::optional<FailureRemedy> remedy;  // the main action in place of sending the report
};

// The failure of a request in a dialog: its message, the redacted technical log, the report that
// can be sent to the maker's service (shown before it is sent), and the copy, send and close
// actions.
void showAppRequestFailureDialog(QWidget* context, const QString& message, const QString& responseBody,
                                 const AppRequestFailureOptions& options = {});

// The same dialog built and laid out but not shown, a hidden child of `context` until it is shown
// with showAppDialog: building it and its first paint take about a frame each, so a caller that
// must stay within a frame does them in two turns of the event loop.
AppDialog* buildAppRequestFailureDialog(QWidget* context, const QString& message, const QString& responseBody,
                                        const AppRequestFailureOptions& options = {});

// Draws the dialog's texts in its font `index` off screen, so that the first dialog does not load
// its fonts in the frame it appears in (each font's first use takes a frame or more); the caller
// loads them one a turn, from 0 until this answers false (no such font).
bool preloadRequestFailureDialogFont(const QWidget& context, int index);

// The text "复制错误日志" copies, redacted.
QString requestFailureCopyText(const QString& message, const QString& responseBody,
                               const AppRequestFailureOptions& options);

}  // namespace app

#include "app/shared/widgets/app_request_failure_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "common/log.h"

namespace app {

void showAppRequestFailureDialog(QWidget* context, const QString& message, const QString& responseBody,
                                 const AppRequestFailureOptions& options) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  const QString http = options.statusCode ? QString::number(*options.statusCode) : QStringLiteral("无 HTTP 响应");
  const QStringList lines{message, QStringLiteral("HTTP：") + http,
                          QStringLiteral("供应商响应 / 本地错误：") + common::redact(responseBody),
                          options.errorCode + QStringLiteral(" @ ") + options.errorLocation};
  for (const QString& line : lines) {
    auto* label = new QLabel(line);
    label->setWordWrap(true);
    label->setFont(appFont(13));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(label);
  }
  AppDialogParams params;
  params.title = options.title;
  params.showCloseButton = true;
  showAppDialog<bool>(context, new AppDialog(params, body));
}

}  // namespace app

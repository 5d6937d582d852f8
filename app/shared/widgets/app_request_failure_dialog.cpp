#include "app/shared/widgets/app_request_failure_dialog.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/ai/gateway/ai_failure_diagnostics.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

QLabel* selectableText(const QString& text, const QFont& font) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setFont(font);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// A titled section whose content shows once the title is clicked; collapsed at first.
QWidget* collapsible(const QString& title, QWidget* content) {
  auto* section = new QWidget;
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  auto* header = new QToolButton;
  header->setText(title);
  header->setObjectName(title);
  header->setCheckable(true);
  header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header->setArrowType(Qt::RightArrow);
  header->setAutoRaise(true);
  header->setFont(appFont(13, 600));
  content->setVisible(false);
  QObject::connect(header, &QToolButton::toggled, content, [header, content](bool open) {
    header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    content->setVisible(open);
  });
  column->addWidget(header);
  column->addWidget(content);
  return section;
}

}  // namespace

QString requestFailureCopyText(const QString& message, const QString& responseBody,
                               const AppRequestFailureOptions& options) {
  QStringList lines{message};
  if (options.diagnosticContext) lines << *options.diagnosticContext;
  lines << QStringLiteral("HTTP：") +
               (options.statusCode ? QString::number(*options.statusCode) : QStringLiteral("无 HTTP 响应"));
  lines << QStringLiteral("供应商响应 / 本地错误：") << ai::redactAiDiagnostics(responseBody);
  return ai::redactAiDiagnostics(lines.join(u'\n'));
}

void showAppRequestFailureDialog(QWidget* context, const QString& message, const QString& responseBody,
                                 const AppRequestFailureOptions& options) {
  const QString log = ai::redactAiDiagnostics(responseBody);
  account::FailureReport report =
      options.report ? *options.report
                     : account::FailureReport(options.errorCode, options.errorLocation, QStringLiteral("请求处理失败"),
                                              responseBody, options.statusCode);
  const QColor body = QColor::fromRgba(colorsOf(context).text.body);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new AppDialogErrorBanner(message));
  if (options.diagnosticContext) {
    column->addSpacing(8);
    column->addWidget(selectableText(ai::redactAiDiagnostics(*options.diagnosticContext), appFont(12)));
  }
  column->addSpacing(16);
  column->addWidget(selectableText(QStringLiteral("主动发送将包含版本、系统和错误标识；不发送截图、对话或原始响应正文。"), appFont(12)));
  column->addWidget(collapsible(QStringLiteral("查看上报内容"), selectableText(report.preview(), appFont(12))));
  auto* label = new QLabel(options.statusCode ? QStringLiteral("模型返回参数 · HTTP ") + QString::number(*options.statusCode)
                                              : QStringLiteral("模型返回参数"));
  label->setFont(appFont(14, 600));
  column->addWidget(label);
  column->addSpacing(8);
  QFont mono(QStringLiteral("Consolas"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(12);
  auto* logBox = selectableText(log, mono);
  logBox->setContentsMargins(12, 12, 12, 12);
  logBox->setAutoFillBackground(true);
  QPalette palette = logBox->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(colorsOf(context).bg.muted));
  palette.setColor(QPalette::WindowText, body);
  logBox->setPalette(palette);
  column->addWidget(collapsible(QStringLiteral("查看技术日志"), logBox));

  const FeedbackSubmit submit = options.submit ? options.submit : feedbackSubmitFor(context);
  auto* actions = new FailureReportActions(std::move(report), requestFailureCopyText(message, responseBody, options), submit);
  AppDialogParams params;
  params.title = options.title;
  params.width = 560;
  params.height = 520;
  params.showCloseButton = true;
  params.scrollable = true;
  params.showHeaderDivider = true;
  showAppDialog<bool>(context, new AppDialog(params, content, actions));
}

}  // namespace app

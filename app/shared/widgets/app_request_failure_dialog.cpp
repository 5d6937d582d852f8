#include "app/shared/widgets/app_request_failure_dialog.h"

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include "app/core/ai/gateway/ai_failure_diagnostics.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

// Explicit colours of the dialog's look: a dialog of a dark tool window would otherwise take the
// process's palette, which may be another window's light one.
void colourText(QWidget* widget, const QWidget* context, QRgb TextColors::*role) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(colorsOf(context).text.*role));
  palette.setColor(QPalette::Text, QColor::fromRgba(colorsOf(context).text.*role));
  widget->setPalette(palette);
}

QLabel* selectableText(const QString& text, const QFont& font, const QWidget* context) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setFont(font);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  colourText(label, context, &TextColors::body);
  return label;
}

// The title of a collapsible section: a chevron and the title in the look's colours; a click or
// Return opens or closes the section.
class DisclosureHeader : public QWidget {
 public:
  DisclosureHeader(QString title, std::function<void(bool)> onToggled)
      : title_(std::move(title)), onToggled_(std::move(onToggled)) {
    setObjectName(title_);
    setAccessibleName(title_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(32);
  }
  bool open() const { return open_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorsScheme& colors = colorsOf(this);
    if (hasFocus()) {
      painter.setPen(QPen(QColor::fromRgba(colors.border.focus), 2));
      painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    paintGlyph(painter, open_ ? AppGlyph::expandMore : AppGlyph::chevronRight, QRectF(4, 8, 16, 16),
               QColor::fromRgba(colors.icon.normal));
    painter.setFont(appFont(13, 600));
    painter.setPen(QColor::fromRgba(colors.text.primary));
    painter.drawText(QRect(26, 0, width() - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) toggle();
    else QWidget::keyPressEvent(event);
  }

 private:
  void toggle() {
    open_ = !open_;
    update();
    onToggled_(open_);
  }

  QString title_;
  std::function<void(bool)> onToggled_;
  bool open_ = false;
};

QFont logFont() {
  QFont mono(QStringLiteral("Consolas"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(12);
  return mono;
}

// A titled section whose content shows once the title is clicked; collapsed at first.
QWidget* collapsible(const QString& title, QWidget* content) {
  auto* section = new QWidget;
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  content->setVisible(false);
  column->addWidget(new DisclosureHeader(title, [content](bool open) { content->setVisible(open); }));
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
  showAppDialog<bool>(context, buildAppRequestFailureDialog(context, message, responseBody, options));
}

AppDialog* buildAppRequestFailureDialog(QWidget* context, const QString& message, const QString& responseBody,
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
    column->addWidget(selectableText(ai::redactAiDiagnostics(*options.diagnosticContext), appFont(12), context));
  }
  column->addSpacing(16);
  column->addWidget(selectableText(QStringLiteral("主动发送将包含版本、系统和错误标识；不发送截图、对话或原始响应正文。"), appFont(12), context));
  column->addWidget(collapsible(QStringLiteral("查看上报内容"), selectableText(report.preview(), appFont(12), context)));
  auto* label = new QLabel(options.statusCode ? QStringLiteral("模型返回参数 · HTTP ") + QString::number(*options.statusCode)
                                              : QStringLiteral("模型返回参数"));
  label->setFont(appFont(14, 600));
  colourText(label, context, &TextColors::primary);
  column->addWidget(label);
  column->addSpacing(8);
  auto* logBox = selectableText(log, logFont(), context);
  logBox->setContentsMargins(12, 12, 12, 12);
  logBox->setAutoFillBackground(true);
  QPalette palette = logBox->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(colorsOf(context).bg.muted));
  palette.setColor(QPalette::WindowText, body);
  logBox->setPalette(palette);
  column->addWidget(collapsible(QStringLiteral("查看技术日志"), logBox));

  const FeedbackSubmit submit = options.submit ? options.submit : feedbackSubmitFor(context);
  auto* actions = new FailureReportActions(std::move(report), requestFailureCopyText(message, responseBody, options), submit,
                                           options.remedy);
  AppDialogParams params;
  params.title = options.title;
  params.width = 560;
  params.height = 520;
  params.showCloseButton = true;
  params.scrollable = true;
  params.showHeaderDivider = true;
  auto* dialog = new AppDialog(params, content, actions, context);
  dialog->hide();
  dialog->sizeHint();  // lays its texts out now, not in the turn it appears in
  return dialog;
}

bool preloadRequestFailureDialogFont(const QWidget& context, int index) {
  // The dialog's fonts: title, buttons and the model's parameters, the message, section titles,
  // notes, the log.
  const std::vector<QFont> fonts{appFont(17, 700), appFont(14, 600), appFont(13), appFont(13, 600), appFont(12), logFont()};
  if (index < 0 || index >= int(fonts.size())) return false;
  static const QString sample = QStringLiteral("AI 请求失败 查看上报内容 查看技术日志 模型返回参数 · HTTP 500 发送日志 复制错误日志 关闭 {\"error\": 0123456789}");
  QImage canvas(640, 32, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(context.devicePixelRatioF());
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setFont(fonts[std::size_t(index)]);
  painter.drawText(QPointF(0, 24), sample);  // lays the text out and draws its glyphs
  return true;
}

}  // namespace app

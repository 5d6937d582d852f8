#include "app/features/chat/ai_reply_image_return_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/view_environment.h"
#include "common/detached_task.h"

namespace app {

namespace {

const char* const kErrorName = "ai-reply-image-error";

QWidget* bodyOf(QWidget* editor) {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(editor, 1);
  auto* error = new QLabel(body);
  error->setObjectName(QString::fromLatin1(kErrorName));
  error->setWordWrap(true);
  error->hide();
  layout->addWidget(error);
  return body;
}

}  // namespace

AiReplyImageReturnDialog::AiReplyImageReturnDialog(QWidget* editor, Export onExport, int windowHeight)
    : AppDialog({.title = QStringLiteral("编辑图片"),
                 .width = 980,
                 .height = std::max(0, windowHeight - 32),
                 .showCloseButton = true,
                 .onClose = [this] { closeWithout(); },
                 .insetPadding = QMargins(16, 16, 16, 16),
                 .showHeaderDivider = true},
                bodyOf(editor)),
      editor_(editor),
      onExport_(std::move(onExport)) {
  error_ = content()->findChild<QLabel*>(QString::fromLatin1(kErrorName));
  error_->setStyleSheet(QStringLiteral("color:%1;font-size:12px").arg(QColor::fromRgba(colorsOf(this).brand.dangerText).name()));
  setBusy(false);
}

QString AiReplyImageReturnDialog::error() const { return error_->text(); }

void AiReplyImageReturnDialog::closeWithout() {
  if (!busy_) AppModalRoute::closeWith(this);
}

void AiReplyImageReturnDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    closeWithout();
    return;
  }
  AppDialog::keyPressEvent(event);
}

void AiReplyImageReturnDialog::setBusy(bool busy) {
  busy_ = busy;
  // Buttons without an action are drawn disabled; the export's label says it is running.
  std::function<void()> cancel;
  std::function<void()> start;
  if (!busy) {
    cancel = [this] { closeWithout(); };
    start = [this] { common::runDetached(runExport(), "ai-chat", QStringLiteral("reply image export")); };
  }
  cancel_ = new AppDialogButton(QStringLiteral("取消"), cancel, AppDialogButtonType::secondary);
  export_ = new AppDialogButton(busy ? QStringLiteral("正在导出…") : QStringLiteral("载入编辑结果"), start,
                                AppDialogButtonType::primary);
  setActions(new AppDialogActions({cancel_, export_}, this));
  if (closeButton()) closeButton()->setVisible(!busy);
  if (editor_) editor_->setAttribute(Qt::WA_TransparentForMouseEvents, busy);
}

QCoro::Task<void> AiReplyImageReturnDialog::runExport() {
  if (busy_ || !onExport_) co_return;
  QPointer<AiReplyImageReturnDialog> guard(this);
  setBusy(true);
  error_->clear();
  error_->hide();
  std::optional<ToolInput> exported;
  QString failure;
  try {
    auto exporting = onExport_();
    exported = co_await exporting;
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  if (!guard) co_return;  // closed meanwhile: nothing to change
  setBusy(false);
  if (exported) {
    AppModalRoute::closeWith(this, QVariant::fromValue(*exported));
    co_return;
  }
  error_->setText(failure.isEmpty() ? QStringLiteral("图片导出失败，请重试") : failure);
  error_->show();
}

QFuture<std::optional<ToolInput>> showAiReplyImageReturnDialog(QWidget* context, QWidget* editor,
                                                               AiReplyImageReturnDialog::Export onExport) {
  const int height = context && context->window() ? context->window()->height() : 720;
  auto* dialog = new AiReplyImageReturnDialog(editor, std::move(onExport), height);
  return showAppDialog<ToolInput>(context, dialog, [](AppModalOptions& options) {
    options.barrierDismissible = false;
    options.escapeDismisses = false;  // the dialog decides: never while exporting
  });
}

}  // namespace app

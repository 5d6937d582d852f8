#include "app/features/chat/ai_text_attachment_preview.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTextBlockFormat>
#include <QTextCursor>

#include <qcoro/qcorofuture.h>

#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

QString textAttachmentPreviewTitle(const ToolInput& attachment) {
  return attachment.path.isEmpty() ? QStringLiteral("文件预览") : QFileInfo(attachment.path).fileName();
}

QCoro::Task<void> showTextAttachmentPreview(QWidget* context, ToolInput attachment) {
  if (!context) co_return;
  auto* text = new QPlainTextEdit;
  text->setObjectName(QStringLiteral("ai-text-attachment-preview"));
  text->setReadOnly(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text->setFrameShape(QFrame::NoFrame);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text->setFont(appFont(12));
  text->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;color:%1}")
                          .arg(QColor::fromRgba(colorsOf(context).text.primary).name()));
  text->setPlainText(attachment.text.value_or(QString()));
  QTextBlockFormat lines;
  lines.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
  QTextCursor all(text->document());
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(lines);
  text->moveCursor(QTextCursor::Start);
  AppDialogParams params;
  params.title = textAttachmentPreviewTitle(attachment);
  params.width = 640;
  params.height = std::min(520, std::max(0, context->window()->height() - 48));
  params.showCloseButton = true;
  params.showHeaderDivider = true;
  params.headerGap = 12;
  auto* dialog = new AppDialog(params, text);
  dialog->setObjectName(QStringLiteral("ai-text-attachment-preview-dialog"));
  QFuture<std::optional<bool>> closing = showAppDialog<bool>(context, dialog);
  co_await closing;
}

}  // namespace app

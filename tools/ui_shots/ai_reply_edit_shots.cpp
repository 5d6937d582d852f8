#include "tools/ui_shots/ai_reply_edit_shots.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/core/chat/reply/ai_reply_edit_test_reply.h"
#include "app/features/chat/ai_reply_edit_dialog.h"
#include "app/features/settings/page_test_support.h"
#include "app/shared/widgets/app_modal_route.h"

namespace app {

void aiReplyEditShots(const std::function<void(QWidget* window, const QString& name)>& save) {
  QTemporaryDir images;
  const QString path = images.filePath(QStringLiteral("apple.png"));
  QImage picture(320, 180, QImage::Format_RGB32);
  picture.fill(QColor(0xE8, 0x4A, 0x3C));
  picture.save(path);
  const testing::ReplyEditFixture reply(path);
  for (bool dark : {false, true}) {
    auto* host = new QWidget;
    testing::PageWindow window(host, {920, 760}, dark);
    AiReplyEditDialogInputs inputs;
    inputs.content = reply.replyText();
    inputs.images = {reply.replyImage()};
    inputs.onEditImage = [](ToolInput) -> QCoro::Task<std::optional<ToolInput>> { co_return std::nullopt; };
    inputs.prepareImage = [](ToolInput image) -> QCoro::Task<ToolInput> { co_return image; };
    inputs.ensureSendable = [] { return std::optional<QString>(); };
    inputs.messageId = QStringLiteral("reply-1");
    inputs.version = reply.version();
    showAiReplyEditDialog(host, std::move(inputs));
    testing::PageWindow::settle();
    const auto routes = AppModalRoute::openRoutes(host);
    auto* dialog = routes.isEmpty() ? nullptr : qobject_cast<AiReplyEditDialog*>(routes.back()->content());
    if (!dialog) continue;
    dialog->findChild<QToolButton*>(QStringLiteral("reply-cell-note-1-1-1"))->click();
    QTest::qWait(300);  // the note scrolls into view and takes the focus
    if (auto* note = dialog->findChild<QLineEdit*>(QStringLiteral("reply-note-1"))) note->setText(QStringLiteral("改成五个"));
    dialog->findChild<QCheckBox*>(QStringLiteral("reply-image-check-0"))->click();
    dialog->instructionField()->setPlainText(QStringLiteral("数量核对一下"));
    dialog->findChild<QToolButton*>(QStringLiteral("reply-block-edit-1"))->click();
    testing::PageWindow::settle();
    const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
    save(window.window.get(), QStringLiteral("ai-reply-edit-%1.png").arg(look));
    dialog->showSendPreview();
    testing::PageWindow::settle();
    save(window.window.get(), QStringLiteral("ai-reply-edit-preview-%1.png").arg(look));
    for (AppModalRoute* route : AppModalRoute::openRoutes(host)) route->close();
    testing::PageWindow::settle();
  }
}

}  // namespace app

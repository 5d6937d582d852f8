#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "app/core/chat/reply/ai_reply_edit_test_reply.h"
#include "app/features/chat/ai_chat_test_typing.h"
#include "app/core/chat/reply/ai_reply_image_actions.h"
#include "app/features/chat/ai_inline_reply_editor.h"
#include "app/features/chat/ai_reply_edit_dialog.h"
#include "app/features/chat/ai_response_content.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "common/async_event.h"

// The reply edit dialog over a reply with a paragraph, a table, an image and a closing line; the
// image editor and the image preparation are scripted here (the page test uses the real ones).
namespace app {
namespace {

void settle() {
  for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

class AiReplyEditDialogTest : public ::testing::Test {
 protected:
  AiReplyEditDialogTest() : reply(folder.filePath(QStringLiteral("apple.png"))) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(folder.filePath(QStringLiteral("apple.png")));
    picture.save(folder.filePath(QStringLiteral("edited apple.png")));
    window.resize(1000, 800);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  ~AiReplyEditDialogTest() override {
    for (AppModalRoute* route : AppModalRoute::openRoutes(&window)) route->close();
    settle();
  }

  void open(QString content = {}, std::optional<std::vector<ToolInput>> images = std::nullopt) {
    AiReplyEditDialogInputs inputs;
    inputs.content = content.isEmpty() ? reply.replyText() : content;
    inputs.images = images.value_or(std::vector<ToolInput>{reply.replyImage()});
    inputs.onEditImage = [this](ToolInput image) -> QCoro::Task<std::optional<ToolInput>> {
      opened.push_back(image);
      const common::AsyncEvent wait = release;
      co_await wait.wait();
      if (editFailure) throw AiReplyImageError(QStringLiteral("图片文件已不存在：") + image.path);
      ToolInput copy = edited;
      co_return copy;
    };
    inputs.prepareImage = [this](ToolInput image) -> QCoro::Task<ToolInput> {
      prepared.push_back(image);
      if (prepareFailure) throw AiReplyImageError(QStringLiteral("图片超过 30MB，请先缩小图片"));
      co_return image;
    };
    inputs.ensureSendable = [this] { return refusal; };
    inputs.messageId = QStringLiteral("reply-1");
    inputs.version = reply.version();
    result = showAiReplyEditDialog(&window, std::move(inputs));
    settle();
    ASSERT_NE(dialog(), nullptr);
  }
  AiReplyEditDialog* dialog() const {
    const auto routes = AppModalRoute::openRoutes(&window);
    return routes.isEmpty() ? nullptr : qobject_cast<AiReplyEditDialog*>(routes.front()->content());
  }
  template <class T = QToolButton>
  T* find(const QString& key) const {
    T* found = dialog()->findChild<T*>(key);
    EXPECT_NE(found, nullptr) << key.toStdString();
    return found;
  }
  void press(const QString& key) {
    find(key)->click();
    settle();
  }
  void pressSend() {
    auto* button = dialog()->sendButton()->findChild<ThemePrimaryButton*>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }
  std::set<int> ticked() const { return dialog()->document().selectedBlocks; }

  QTemporaryDir folder;
  testing::ReplyEditFixture reply;
  QWidget window;
  QFuture<std::optional<AiReplyEditResult>> result;
  std::vector<ToolInput> opened;
  std::vector<ToolInput> prepared;
  common::AsyncEvent release;
  ToolInput edited;
  bool editFailure = false;
  bool prepareFailure = false;
  std::optional<QString> refusal;
};

TEST_F(AiReplyEditDialogTest, NothingChosenIsRefusedAndARemovalAloneGivesALocalCopy) {
  open();
  EXPECT_EQ(dialog()->titleLabel()->text(), QStringLiteral("编辑回复"));
  EXPECT_EQ(dialog()->sizeHint().width(), 760);
  // The image block is shown by the image card, not as a block.
  EXPECT_TRUE(dialog()->blockCard(0)->isVisible());
  EXPECT_FALSE(dialog()->blockCard(2)->isVisible());
  EXPECT_TRUE(dialog()->imageCard(0)->isVisible());
  EXPECT_FALSE(dialog()->undoButton()->isEnabled());
  EXPECT_EQ(dialog()->summary(), QStringLiteral("本次发送：0 块、0 张图片"));

  pressSend();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->error(), QStringLiteral("请编辑、添加备注或勾选本次要修改的内容"));
  EXPECT_FALSE(dialog()->busy());

  press(QStringLiteral("reply-block-remove-0"));
  EXPECT_FALSE(dialog()->blockCard(0)->isVisible());
  EXPECT_TRUE(dialog()->undoButton()->isEnabled());
  EXPECT_EQ(dialog()->summary(), QStringLiteral("本次发送：0 块、0 张图片（仅移除，保存编辑副本）"));
  pressSend();
  ASSERT_TRUE(result.isFinished());
  ASSERT_TRUE(result.result().has_value());
  const AiReplyEditModules& request = *result.result()->request;
  EXPECT_TRUE(request.localOnly());
  EXPECT_FALSE(request.markdown().startsWith(QStringLiteral("Intro")));
  EXPECT_TRUE(prepared.empty()) << "nothing ticked, nothing downloaded";
}

TEST_F(AiReplyEditDialogTest, RemovingEverythingIsRefusedAndUndoRestoresTheLatestFirstWithItsTick) {
  open();
  find<QCheckBox>(QStringLiteral("reply-image-check-0"))->click();
  settle();
  for (const char* key : {"reply-block-remove-0", "reply-block-remove-1", "reply-block-remove-3", "reply-image-remove-0"})
    press(QString::fromLatin1(key));
  EXPECT_FALSE(dialog()->selectAllButton()->isEnabled());
  pressSend();
  EXPECT_EQ(dialog()->error(), QStringLiteral("编辑稿已为空，请复原或取消"));

  dialog()->undoButton()->click();
  settle();
  EXPECT_TRUE(dialog()->imageCard(0)->isVisible());
  EXPECT_EQ(dialog()->document().selectedImages, std::set<int>{0}) << "ticked again as before its removal";
  EXPECT_FALSE(dialog()->blockCard(3)->isVisible());
  dialog()->undoButton()->click();
  settle();
  EXPECT_TRUE(dialog()->blockCard(3)->isVisible());
  EXPECT_TRUE(ticked().empty());
}

TEST_F(AiReplyEditDialogTest, SelectAllTicksWhatIsShownAndUntickingClearsEverything) {
  open();
  dialog()->document().selectedBlocks.insert(2);  // the hidden image block
  dialog()->selectAllButton()->click();
  settle();
  EXPECT_EQ(ticked(), (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(dialog()->document().selectedImages, std::set<int>{0});
  EXPECT_EQ(dialog()->selectAllButton()->text(), QStringLiteral("取消全选"));
  EXPECT_TRUE(dialog()->blockCard(1)->selected());
  EXPECT_EQ(dialog()->summary(), QStringLiteral("本次发送：3 块、1 张图片"));

  dialog()->selectAllButton()->click();
  settle();
  EXPECT_TRUE(ticked().empty()) << "hidden indices are cleared too";
  EXPECT_TRUE(dialog()->document().selectedImages.empty());
  EXPECT_EQ(dialog()->selectAllButton()->text(), QStringLiteral("全选"));
}

TEST_F(AiReplyEditDialogTest, EditOpensTheFirstBodyCellAndTypingTicksTheBlock) {
  open();
  press(QStringLiteral("reply-block-edit-1"));
  settle();
  AiInlineReplyEditor* cell = dialog()->blockCard(1)->cell(1, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->editing());
  EXPECT_TRUE(cell->field()->hasFocus());
  EXPECT_FALSE(dialog()->blockCard(1)->cell(0, 0)->editing());
  EXPECT_EQ(ticked(), std::set<int>{1});
  testing::typeText(cell->field(), QStringLiteral("|青"));
  settle();
  EXPECT_EQ(cell->text(), QStringLiteral("苹果|青")) << "the field keeps what was typed";
  EXPECT_TRUE(dialog()->document().blocks()[1].markdown.contains(QStringLiteral("| 苹果\\|青 | 3 |")));

  // A paragraph: a tap edits it, typing ticks it, leaving shows the text rendered.
  find<QCheckBox>(QStringLiteral("reply-block-check-1"))->click();
  AiInlineReplyEditor* paragraph = find<AiInlineReplyEditor>(QStringLiteral("reply-block-0"));
  QTest::mouseClick(paragraph, Qt::LeftButton, {}, QPoint(10, 5));
  settle();
  EXPECT_FALSE(cell->editing()) << "the focus moved to another editor";
  ASSERT_TRUE(paragraph->editing());
  testing::typeText(paragraph->field(), QStringLiteral(" More"));
  settle();
  EXPECT_EQ(ticked(), std::set<int>{0});
  EXPECT_EQ(dialog()->document().blocks()[0].markdown, QStringLiteral("Intro line.\n\n More\n\n"))
      << "the block keeps its blank line";
  dialog()->instructionField()->setFocus();
  settle();
  EXPECT_FALSE(paragraph->editing());
}

TEST_F(AiReplyEditDialogTest, NotesAreNumberedOnceAndTickWhatTheyAreOn) {
  open();
  press(QStringLiteral("reply-block-note-0"));
  press(QStringLiteral("reply-cell-note-1-1-1"));
  press(QStringLiteral("reply-image-note-0"));
  QTest::qWaitFor([&] {  // the scroll to the note, then its focus
    const QWidget* focused = QApplication::focusWidget();
    return focused && focused->objectName() == QStringLiteral("reply-note-3");
  }, 3000);
  EXPECT_EQ(ticked(), (std::set<int>{0, 1}));
  EXPECT_EQ(dialog()->document().selectedImages, std::set<int>{0});
  EXPECT_EQ(find(QStringLiteral("reply-block-note-0"))->text(), QStringLiteral("备注（1）"));
  EXPECT_EQ(find(QStringLiteral("reply-cell-note-1-1-1"))->text(), QStringLiteral("〔2〕 备注"));
  EXPECT_EQ(find(QStringLiteral("reply-block-note-1"))->text(), QStringLiteral("备注")) << "cell notes are not block notes";
  EXPECT_EQ(find(QStringLiteral("reply-image-note-0"))->text(), QStringLiteral("备注 〔3〕"));
  QLineEdit* third = find<QLineEdit>(QStringLiteral("reply-note-3"));
  EXPECT_TRUE(third->hasFocus());
  EXPECT_EQ(third->placeholderText(), QStringLiteral("〔3〕图片 1（本轮附件）"));
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("reply-note-2"))->placeholderText(), QStringLiteral("〔2〕内容块 2，数据第 1 行，第 2 列：3"));
  testing::typeText(third, QStringLiteral("换成绿苹果"));
  EXPECT_EQ(dialog()->document().notes().back().text, QStringLiteral("换成绿苹果"));

  QWidget* secondRow = find<QLineEdit>(QStringLiteral("reply-note-2"))->parentWidget();
  secondRow->findChild<QToolButton*>()->click();
  // The row goes with the next deferred deletion.
  QTest::qWaitFor([&] { return !dialog()->findChild<QLineEdit*>(QStringLiteral("reply-note-2")); }, 2000);
  EXPECT_EQ(dialog()->findChild<QLineEdit*>(QStringLiteral("reply-note-2")), nullptr);
  EXPECT_EQ(find(QStringLiteral("reply-cell-note-1-1-1"))->text(), QStringLiteral("备注"));
  press(QStringLiteral("reply-block-note-3"));
  ASSERT_EQ(dialog()->document().notes().size(), 3u);
  EXPECT_EQ(dialog()->document().notes().back().number, 4);
  EXPECT_EQ(dialog()->document().notes()[1].number, 3);
}

TEST_F(AiReplyEditDialogTest, WhileAnImageOpensNothingWorksAndTheEditedImageTakesItsPlace) {
  open();
  edited = reply.replyImage();
  edited.path = folder.filePath(QStringLiteral("edited apple.png"));
  edited.revision = 2;
  press(QStringLiteral("reply-image-edit-0"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(dialog()->busy());
  EXPECT_EQ(find(QStringLiteral("reply-image-edit-0"))->text(), QStringLiteral("正在打开…"));
  EXPECT_EQ(dialog()->sendButton()->label(), QStringLiteral("处理中…"));
  EXPECT_FALSE(dialog()->sendButton()->isEnabledButton());
  EXPECT_FALSE(dialog()->cancelButton()->isEnabledButton());
  for (const char* key : {"reply-block-edit-0", "reply-block-remove-1", "reply-image-note-0", "reply-cell-note-1-0-0"})
    EXPECT_FALSE(find(QString::fromLatin1(key))->isEnabled()) << key;
  EXPECT_FALSE(dialog()->instructionField()->isEnabled());
  EXPECT_FALSE(dialog()->selectAllButton()->isEnabled());
  QTest::mouseClick(find<AiInlineReplyEditor>(QStringLiteral("reply-block-0")), Qt::LeftButton, {}, QPoint(10, 5));
  EXPECT_FALSE(find<AiInlineReplyEditor>(QStringLiteral("reply-block-0"))->editing());
  QTest::keyClick(dialog(), Qt::Key_Escape);
  QTest::mouseClick(dialog()->closeButton(), Qt::LeftButton);
  settle();
  ASSERT_NE(dialog(), nullptr) << "neither Escape nor the close button closes a busy dialog";

  std::exchange(release, common::AsyncEvent()).set();
  settle();
  EXPECT_FALSE(dialog()->busy());
  EXPECT_EQ(find(QStringLiteral("reply-image-edit-0"))->text(), QStringLiteral("编辑"));
  EXPECT_EQ(dialog()->document().selectedImages, std::set<int>{0});
  EXPECT_EQ(dialog()->document().images()[0].path, edited.path);
  EXPECT_EQ(dialog()->document().blocks()[2].markdown, QStringLiteral("![苹果](<%1>)\n\n").arg(edited.path))
      << "a path with a space goes in angle brackets";

  editFailure = true;
  press(QStringLiteral("reply-image-edit-0"));
  std::exchange(release, common::AsyncEvent()).set();
  settle();
  EXPECT_EQ(dialog()->error(), QStringLiteral("图片文件已不存在：") + edited.path);
  EXPECT_FALSE(dialog()->busy());
}

TEST_F(AiReplyEditDialogTest, FailuresWhileFinishingStayInTheDialogAndCloseNothing) {
  open();
  find<QCheckBox>(QStringLiteral("reply-image-check-0"))->click();
  settle();
  prepareFailure = true;
  pressSend();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(prepared.size(), 1u) << "the ticked image is made local on sending";
  EXPECT_EQ(dialog()->error(), QStringLiteral("图片超过 30MB，请先缩小图片"));
  EXPECT_FALSE(dialog()->busy());
  EXPECT_TRUE(dialog()->sendButton()->isEnabledButton());

  prepareFailure = false;
  refusal = QStringLiteral("请等待当前回复完成后再发送");
  pressSend();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->error(), QStringLiteral("请等待当前回复完成后再发送"));
  EXPECT_FALSE(result.isFinished());

  refusal.reset();
  pressSend();
  ASSERT_TRUE(result.isFinished());
  ASSERT_TRUE(result.result().has_value());
  ASSERT_EQ(result.result()->request->targets().size(), 1u);
  EXPECT_EQ(result.result()->request->targets()[0].id, QStringLiteral("image-1"));
}

TEST_F(AiReplyEditDialogTest, OnlyTablesOfMoreThanEightRowsAreStriped) {
  for (const int rows : {8, 9}) {
    QString table = QStringLiteral("| a | b |\n| --- | --- |\n");
    for (int r = 1; r < rows; ++r) table += QStringLiteral("| %1 | x |\n").arg(r);
    open(table);
    const std::vector<std::optional<QRgb>> backgrounds = dialog()->blockCard(0)->rowBackgrounds();
    ASSERT_EQ(int(backgrounds.size()), rows);
    EXPECT_TRUE(backgrounds[0].has_value()) << "the header is shaded";
    for (int r = 1; r < rows; ++r) EXPECT_EQ(backgrounds[r].has_value(), rows > 8 && r % 2 == 0) << rows << " rows, row " << r;
    AppModalRoute::openRoutes(&window).front()->close();
    settle();
  }
}

TEST_F(AiReplyEditDialogTest, PreviewsNeverFetchAndTheSendPreviewShowsTheModelsText) {
  ToolInput missing = reply.replyImage();
  missing.assetId = QStringLiteral("gone");
  missing.path = folder.filePath(QStringLiteral("gone.png"));
  ToolInput web = reply.replyImage();
  web.assetId = QStringLiteral("web");
  web.path = QStringLiteral("https://example.com/a.png");
  open({}, std::vector<ToolInput>{reply.replyImage(), missing, web});
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog()->imageCard(0)->preview()->pixmap().isNull(); }, 5'000));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog()->imageCard(1)->preview()->text().isEmpty(); }, 5'000));
  EXPECT_EQ(dialog()->imageCard(1)->preview()->text(), QStringLiteral("图片文件不可用"));
  EXPECT_EQ(dialog()->imageCard(2)->preview()->text(), QStringLiteral("图片暂时无法预览"));
  EXPECT_TRUE(prepared.empty());

  const auto previewText = [this] {
    dialog()->previewButton()->click();
    settle();
    const auto routes = AppModalRoute::openRoutes(&window);
    auto* content = routes.back()->content()->findChild<AiResponseContent*>(QStringLiteral("reply-edit-preview-content"));
    const QString text = content ? content->content() : QString();
    routes.back()->close();
    settle();
    return text;
  };
  EXPECT_EQ(previewText(), QStringLiteral("尚未选择内容"));
  find<QCheckBox>(QStringLiteral("reply-block-check-3"))->click();
  settle();
  EXPECT_EQ(previewText(), QStringLiteral("请修改以下选中的内容。未提供的内容不属于本次修改。\n\n\n\n### 内容 4\n\nClosing.\n\n"));
}

// --- The inline editor on its own ---------------------------------------------------------------

class AiInlineReplyEditorTest : public ::testing::Test {
 protected:
  AiInlineReplyEditorTest() {
    auto* column = new QVBoxLayout(&window);
    editor = new AiInlineReplyEditor(&window);
    other = new QLineEdit(&window);
    column->addWidget(editor);
    column->addWidget(other);
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    QObject::connect(editor, &AiInlineReplyEditor::changed, [this](const QString& text) { changes.push_back(text); });
  }
  void leave() {
    other->setFocus();
    settle();
  }
  QWidget window;
  AiInlineReplyEditor* editor = nullptr;
  QLineEdit* other = nullptr;
  QStringList changes;
};

TEST_F(AiInlineReplyEditorTest, AnEmptyEditorHintsAndTapsAndFocusSwitchItsFace) {
  editor->setInputs(QString(), 0, true);
  settle();
  EXPECT_EQ(editor->faceText(), QStringLiteral("点击输入内容"));
  QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  ASSERT_TRUE(editor->editing());
  testing::typeText(editor->field(), QStringLiteral("**粗**"));
  EXPECT_EQ(changes.back(), QStringLiteral("**粗**"));
  leave();
  EXPECT_FALSE(editor->editing());
  EXPECT_EQ(editor->faceText(), QStringLiteral("**粗**"));

  // While editing, a normalised text from the dialog does not replace what is typed.
  editor->setInputs(QStringLiteral("a"), 0, true);
  QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  editor->field()->selectAll();
  testing::typeText(editor->field(), QStringLiteral("x|y"));
  editor->setInputs(QStringLiteral("x\\|y"), 0, true);
  EXPECT_EQ(editor->text(), QStringLiteral("x|y"));
  editor->field()->clear();
  leave();
  EXPECT_EQ(editor->faceText(), QStringLiteral("点击输入内容"));
}

TEST_F(AiInlineReplyEditorTest, EveryEditRequestStartsEditingUnlessDisabled) {
  editor->setInputs(QStringLiteral("text"), 0, true);
  editor->setInputs(QStringLiteral("text"), 1, true);
  settle();
  EXPECT_TRUE(editor->editing());
  EXPECT_TRUE(editor->field()->hasFocus());
  leave();
  ASSERT_FALSE(editor->editing());
  editor->setInputs(QStringLiteral("text"), 2, true);
  settle();
  EXPECT_TRUE(editor->editing()) << "a second press edits again";
  leave();

  editor->setInputs(QStringLiteral("text"), 3, false);
  settle();
  EXPECT_FALSE(editor->editing()) << "a request while disabled is dropped";
  editor->setInputs(QStringLiteral("text"), 3, true);
  settle();
  EXPECT_FALSE(editor->editing());
  editor->setInputs(QStringLiteral("text"), 3, false);
  QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  EXPECT_FALSE(editor->editing());
}

}  // namespace
}  // namespace app

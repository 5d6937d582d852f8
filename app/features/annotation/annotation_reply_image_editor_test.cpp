#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include "app/features/annotation/annotation_editor_test_support.h"
#include "app/features/annotation/annotation_reply_image_editor.h"
#include "app/shared/widgets/settle_test_support.h"
#include "app/shared/widgets/widget_test_support.h"
#include "common/private_temp.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

// The editor tab's saved session of another image, as the preference file holds it.
QString savedTabSession(test::PreferenceFixture& f) {
  AnnotationEditorController tab(f.prefs.get(), true);
  waitForTask(tab.loadLocalSession());
  tab.acceptInput(test::imageInput(f.image("tab.png", 50, 50), 50, 50, "tab-asset"));
  tab.addMark(test::rectMark("tab-mark"));
  waitForTask(tab.flushLocalSession());
  return waitForTask(f.prefs->getString("annotationEditor.session")).value_or(QString());
}

struct ReplyFixture {
  ReplyFixture() {
    saved = savedTabSession(f);
    image = test::imageInput(f.image("reply.png", 320, 200, Qt::white), 320, 200, "reply-asset");
    image.revision = 4;
    AnnotationEditorPageDependencies shared;
    shared.prefs = f.prefs.get();
    shared.invokeMain = [](DesktopWindowKind, MessageName, Json) -> QCoro::Task<Json> { co_return Json(); };
    editor = std::make_unique<AnnotationReplyImageEditor>(image, shared);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    page = editor->createPage();
    layout->addWidget(page);
    dialog.resize(760, 520);
    dialog.show();
    test::drainEvents();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  }
  ~ReplyFixture() {
    dialog.hide();
    EXPECT_TRUE(testing::waitForPreferenceWrites(*f.prefs));
  }

  test::PreferenceFixture f;
  QString saved;
  ToolInput image;
  std::unique_ptr<AnnotationReplyImageEditor> editor;
  QDialog dialog;
  AnnotationEditorWindowPage* page = nullptr;
};

TEST(AnnotationReplyImageEditor, EditsTheReplyImageWithoutTouchingTheSavedSession) {
  ReplyFixture r;
  ASSERT_FALSE(r.saved.isEmpty());
  const AnnotationEditorState& s = r.editor->controller().state();
  ASSERT_TRUE(s.input);
  EXPECT_EQ(s.input->path, r.image.path) << "the saved session of the tab is not restored here";
  EXPECT_TRUE(s.marks().isEmpty());

  Mark mark = test::rectMark("m", QRectF(100, 60, 80, 50));
  mark.style.color = 0xFFEF4444;
  mark.style.strokeWidth = 6;
  r.editor->controller().addMark(mark);
  test::drainEvents();
  ASSERT_TRUE(testing::waitForPreferenceWrites(*r.f.prefs));
  EXPECT_EQ(waitForTask(r.f.prefs->getString("annotationEditor.session")).value_or(QString()), r.saved);

  // Escape closes no window, with or without a tool.
  for (int i = 0; i < 3; ++i) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(r.page, &escape);
    test::drainEvents();
  }
  EXPECT_TRUE(r.dialog.isVisible());

  const ToolInput edited = waitForTask(r.editor->exportEdited());
  EXPECT_EQ(edited.assetId, "reply-asset");
  EXPECT_EQ(edited.kind, r.image.kind);
  EXPECT_EQ(edited.revision, 5);
  EXPECT_EQ(edited.width, 320);
  EXPECT_EQ(edited.height, 200);
  EXPECT_TRUE(edited.path.startsWith(common::privateTempDir() + QStringLiteral("/quorvel_reply_"))) << edited.path.toStdString();
  EXPECT_TRUE(edited.path.endsWith(".png"));
  const QImage png(edited.path);
  ASSERT_EQ(png.size(), QSize(320, 200));
  EXPECT_EQ(png.pixelColor(100, 85).red(), 0xEF) << "the mark's left edge is in the file";
  EXPECT_EQ(png.pixelColor(140, 85), QColor(Qt::white));
  EXPECT_EQ(QFile::permissions(edited.path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  QFile::remove(edited.path);
}

TEST(AnnotationReplyImageEditor, AFailedExportKeepsTheEdits) {
  ReplyFixture r;
  r.editor->controller().addMark(test::rectMark("m"));
  QFile::remove(r.image.path);
  EXPECT_ANY_THROW(waitForTask(r.editor->exportEdited()));
  EXPECT_EQ(r.editor->controller().state().marks().size(), 1);
}

}  // namespace
}  // namespace app

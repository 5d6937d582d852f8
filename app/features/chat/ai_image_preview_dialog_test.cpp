#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/features/chat/ai_image_file_menu.h"
#include "app/features/chat/ai_image_preview_dialog.h"
#include "app/features/chat/chat_menu_overlay.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/image_number_badge.h"
#include "common/detached_task.h"

// The image preview and the image file menu on the test display, over real files: a picture,
// a file that is no picture and a web address.
namespace app {
namespace {

ToolInput image(const QString& id, const QString& path, std::optional<QString> originalPath = std::nullopt) {
  ToolInput input;
  input.assetId = id;
  input.kind = ToolInputKind::uploadedImage;
  input.path = path;
  input.originalPath = std::move(originalPath);
  return input;
}

class AiImagePreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picture = files.filePath(QStringLiteral("shot.png"));
    QImage pixels(320, 200, QImage::Format_RGB32);
    pixels.fill(Qt::darkCyan);
    ASSERT_TRUE(pixels.save(picture));
    broken = files.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    page = new QWidget;
    feedback = new AppFeedbackHost(page, AppFeedbackPlacement::toolWindow, &window);
    window.resize(900, 700);
    feedback->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  AiImageAttachmentPreview* open(std::vector<ToolInput> images, int index) {
    common::runDetached(showImageAttachmentPreview(page, std::move(images), index), "test", QStringLiteral("preview"));
    AiImageAttachmentPreview* preview = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] { return (preview = window.findChild<AiImageAttachmentPreview*>()) != nullptr && preview->hasFocus(); }, 5'000);
    EXPECT_TRUE(shown) << "the preview did not open with the focus";
    return preview;
  }
  AppDialog* dialog() const { return window.findChild<AppDialog*>(QStringLiteral("ai-image-preview-dialog")); }
  // Waits for the pager to settle on `index`.
  bool settlesAt(AiImageAttachmentPreview* preview, int index) {
    return QTest::qWaitFor([&] { return preview->index() == index && preview->pager()->pages()[index]->x() == 0; }, 2'000);
  }
  ChatMenuSurface* fileMenu() const { return window.findChild<ChatMenuSurface*>(QStringLiteral("ai-image-file-menu")); }
  ChatMenuItem* menuItem(const char* value) const {
    return window.findChild<ChatMenuItem*>(QStringLiteral("ai-image-file-menu-") + QLatin1String(value));
  }

  QTemporaryDir files;
  QString picture;
  QString broken;
  QWidget window;
  QWidget* page = nullptr;
  AppFeedbackHost* feedback = nullptr;
};

TEST_F(AiImagePreviewTest, ThreeImagesPageByKeysAndButtonsAndShowWhatCannotBeLoaded) {
  const QString original = QStringLiteral("/home/user/Pictures/原图.png");
  const QString web = QStringLiteral("https://example.com/a/b.png?x=1");
  AiImageAttachmentPreview* preview =
      open({image("a", picture, original), image("b", broken), image("c", web)}, 0);
  ASSERT_NE(preview, nullptr);
  AppDialog* frame = dialog();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->params().width, 765);  // 0.85 of 900
  EXPECT_EQ(frame->params().height, 595);
  EXPECT_EQ(frame->params().title, QStringLiteral("原图.png"));  // the original path names it
  EXPECT_EQ(preview->locationLabel()->text(), original);
  ASSERT_NE(preview->badge(), nullptr);
  EXPECT_EQ(preview->badge()->number(), 1);
  EXPECT_FALSE(preview->previousButton()->isEnabled());
  EXPECT_TRUE(preview->nextButton()->isEnabled());
  // The page shows the file at `path`, which decodes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview->pager()->pages()[0]->loaded(); }, 5'000));

  QTest::keyClick(preview, Qt::Key_Left);
  QTest::qWait(250);  // longer than a page's slide: it must not move
  EXPECT_EQ(preview->index(), 0);

  QTest::keyClick(preview, Qt::Key_Right);
  ASSERT_TRUE(settlesAt(preview, 1));
  EXPECT_EQ(preview->badge()->number(), 2);
  EXPECT_TRUE(preview->previousButton()->isEnabled());
  EXPECT_TRUE(preview->nextButton()->isEnabled());
  EXPECT_EQ(frame->params().title, QStringLiteral("broken.png"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview->pager()->pages()[1]->failed(); }, 5'000));

  QTest::mouseClick(preview->nextButton(), Qt::LeftButton);
  ASSERT_TRUE(settlesAt(preview, 2));
  EXPECT_FALSE(preview->nextButton()->isEnabled());
  EXPECT_EQ(preview->locationLabel()->text(), web);
  EXPECT_EQ(frame->params().title, QStringLiteral("b.png?x=1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return preview->pager()->pages()[2]->failed(); }, 5'000));
  EXPECT_FALSE(preview->pager()->pages()[0]->failed());

  // Dragging the pager back by more than half a page, slowly (no flick), lands on the middle image.
  AiImagePreviewPager* pager = preview->pager();
  const int y = pager->height() / 2;
  const QPointF to(20 + pager->width() * 0.6, y);
  QTest::mousePress(pager, Qt::LeftButton, {}, QPoint(20, y));
  QTest::qWait(300);  // held: a slow drag, not a flick
  QMouseEvent drag(QEvent::MouseMove, to, pager->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(pager, &drag);
  EXPECT_EQ(preview->index(), 1);  // more than half of the middle page is in view
  QTest::mouseRelease(pager, Qt::LeftButton, {}, to.toPoint());
  ASSERT_TRUE(settlesAt(preview, 1));

  QTest::keyClick(preview, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }, 2'000));
}

TEST_F(AiImagePreviewTest, OneImageHasNeitherBadgeNorNavigationAndDoesNotMove) {
  AiImageAttachmentPreview* preview = open({image("only", QString())}, 0);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(dialog()->params().title, QStringLiteral("图片"));
  EXPECT_EQ(preview->badge(), nullptr);
  EXPECT_EQ(preview->previousButton(), nullptr);
  EXPECT_EQ(preview->findChild<QWidget*>(QStringLiteral("ai-image-preview-navigation")), nullptr);
  EXPECT_TRUE(preview->pager()->pages()[0]->failed());  // an empty path cannot be loaded
  AiImagePreviewPager* pager = preview->pager();
  QTest::mousePress(pager, Qt::LeftButton, {}, QPoint(300, 100));
  QMouseEvent drag(QEvent::MouseMove, QPointF(20, 100), pager->mapToGlobal(QPointF(20, 100)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(pager, &drag);
  EXPECT_EQ(pager->pages()[0]->x(), 0);
  QTest::mouseRelease(pager, Qt::LeftButton, {}, QPoint(20, 100));
  QTest::keyClick(preview, Qt::Key_Right);
  QTest::qWait(250);  // longer than a page's slide: it must not move
  EXPECT_EQ(preview->index(), 0);
  EXPECT_EQ(pager->pages()[0]->x(), 0);

  // Its file menu offers both items disabled.
  QTest::mousePress(pager, Qt::RightButton, {}, QPoint(100, 100));
  ASSERT_NE(fileMenu(), nullptr);
  EXPECT_EQ(fileMenu()->width(), 224);
  EXPECT_FALSE(menuItem("reveal")->isEnabled());
  EXPECT_FALSE(menuItem("copy")->isEnabled());
  QTest::keyClick(window.findChild<ChatMenuOverlay*>(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return fileMenu() == nullptr; }, 2'000));
}

TEST_F(AiImagePreviewTest, TheFileMenuCopiesAWebAddressAndReportsAFileThatHasGone) {
  const QString web = QStringLiteral("https://example.com/reply.png");
  AiImageAttachmentPreview* preview = open({image("web", web)}, 0);
  ASSERT_NE(preview, nullptr);
  QTest::mousePress(preview->pager(), Qt::RightButton, {}, QPoint(120, 80));
  ASSERT_NE(fileMenu(), nullptr);
  // It opens at the pointer.
  EXPECT_EQ(fileMenu()->mapTo(&window, QPoint(0, 0)), preview->pager()->mapTo(&window, QPoint(120, 80)));
  EXPECT_FALSE(menuItem("reveal")->isEnabled());
  ASSERT_TRUE(menuItem("copy")->isEnabled());
  QTest::mouseClick(menuItem("copy"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == web; }, 2'000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return fileMenu() == nullptr; }, 2'000));

  // The file is there when the menu opens and gone when "reveal" runs.
  bool revealed = false;
  showImageFileMenu(page, image("shot", picture), window.mapToGlobal(QPoint(40, 40)), [&](const QString& location) {
    revealed = true;
    QFile::remove(location);
    return revealImageFile(location);
  });
  ASSERT_TRUE(menuItem("reveal")->isEnabled());
  QTest::mouseClick(menuItem("reveal"), Qt::LeftButton);
  EXPECT_TRUE(revealed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return feedback->current().has_value(); }, 2'000));
  EXPECT_EQ(feedback->current()->message, QStringLiteral("图片操作失败：图片文件不存在"));
  EXPECT_EQ(feedback->current()->tone, AppFeedbackTone::error);
  feedback->dismiss();
}

}  // namespace
}  // namespace app

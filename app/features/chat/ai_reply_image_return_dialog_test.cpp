#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <stdexcept>

#include "app/features/chat/ai_reply_image_return_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "common/async_event.h"

namespace app {
namespace {

class AiReplyImageReturnDialogTest : public ::testing::Test {
 protected:
  AiReplyImageReturnDialogTest() {
    window.resize(1100, 800);
    window.show();
    edited.assetId = QStringLiteral("message-path-r1-0");
    edited.kind = ToolInputKind::uploadedImage;
    edited.path = QStringLiteral("/run/user/quorvel_reply_2.png");
    edited.revision = 2;
  }
  QFuture<std::optional<ToolInput>> open() {
    editor = new QWidget;
    auto future = showAiReplyImageReturnDialog(&window, editor, [this]() -> QCoro::Task<ToolInput> {
      ++exports;
      const common::AsyncEvent wait = release;
      co_await wait.wait();
      if (failure) throw std::runtime_error("标注渲染失败");
      co_return ToolInput(edited);  // a copy: GCC 12 moves from a member named in co_return
    });
    settle();
    return future;
  }
  AiReplyImageReturnDialog* dialog() const {
    const auto routes = AppModalRoute::openRoutes(&window);
    return routes.isEmpty() ? nullptr : qobject_cast<AiReplyImageReturnDialog*>(routes.back()->content());
  }
  void pressExport() {
    auto* button = dialog()->exportButton()->findChild<ThemePrimaryButton*>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }
  void finishExport() {
    std::exchange(release, common::AsyncEvent()).set();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  QWidget window;
  QWidget* editor = nullptr;
  ToolInput edited;
  common::AsyncEvent release;
  bool failure = false;
  int exports = 0;
};

TEST_F(AiReplyImageReturnDialogTest, TheEditedImageComesBackAndNothingClosesTheDialogWhileExporting) {
  auto result = open();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->titleLabel()->text(), QStringLiteral("编辑图片"));
  EXPECT_EQ(dialog()->sizeHint(), QSize(980, 800 - 32));

  pressExport();
  EXPECT_TRUE(dialog()->busy());
  EXPECT_EQ(dialog()->exportButton()->label(), QStringLiteral("正在导出…"));
  EXPECT_FALSE(dialog()->cancelButton()->isEnabledButton());
  EXPECT_FALSE(dialog()->exportButton()->isEnabledButton());
  EXPECT_FALSE(dialog()->closeButton()->isVisible());
  EXPECT_TRUE(editor->testAttribute(Qt::WA_TransparentForMouseEvents));
  QTest::keyClick(dialog(), Qt::Key_Escape);
  QTest::mouseClick(AppModalRoute::openRoutes(&window).back(), Qt::LeftButton, {}, QPoint(2, 2));
  settle();
  ASSERT_NE(dialog(), nullptr) << "neither Escape nor the barrier closes a busy dialog";

  finishExport();
  ASSERT_TRUE(result.isFinished());
  ASSERT_TRUE(result.result().has_value());
  EXPECT_EQ(result.result()->path, edited.path);
  EXPECT_EQ(result.result()->revision, 2);
  EXPECT_EQ(exports, 1);
}

TEST_F(AiReplyImageReturnDialogTest, AFailedExportShowsItsMessageAndCancelGivesNothing) {
  failure = true;
  auto result = open();
  pressExport();
  finishExport();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_FALSE(dialog()->busy());
  EXPECT_EQ(dialog()->error(), QStringLiteral("标注渲染失败"));
  EXPECT_FALSE(editor->testAttribute(Qt::WA_TransparentForMouseEvents));

  QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(result.isFinished());
  EXPECT_FALSE(result.result().has_value());
}

}  // namespace
}  // namespace app

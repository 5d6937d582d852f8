#include "platform/plugins/file_selector/file_selector.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace platform {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "file_selector_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt tears down its own globals at exit.
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

TEST(FileSelector, FiltersBecomeDialogPatterns) {
  EXPECT_EQ(FileSelector::nameFilters({{"Images", {"png", "jpg"}}, {"All files", {}}}),
            (QStringList{"Images (*.png *.jpg)", "All files (*)"}));
}

TEST(FileSelector, TestHookAnswersWithoutADialog) {
  app();
  FileSelector selector(nullptr);
  FileDialogRequest seen;
  selector.setAnswererForTesting([&](const FileDialogRequest& r) {
    seen = r;
    return QStringList{"/chosen/a.png"};
  });
  QFuture<QStringList> answer = selector.select({FileDialogKind::SaveFile, "Save", "/tmp", "shot.png", {}});
  ASSERT_TRUE(answer.isFinished());
  EXPECT_EQ(answer.result(), QStringList{"/chosen/a.png"});
  EXPECT_EQ(seen.suggestedName, "shot.png");
}

// The real dialog, driven like a user would, while the caller's loop keeps running.
TEST(FileSelector, DialogAnswersAsynchronously) {
  app();
  QTemporaryDir dir;
  QWidget window;
  window.show();
  FileSelector selector(&window);
  QFuture<QStringList> cancelled = selector.select({FileDialogKind::ChooseFolder, "Folder", dir.path(), {}, {}});
  EXPECT_FALSE(cancelled.isFinished());
  QFileDialog* dialog = window.findChild<QFileDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->reject();
  QTest::qWaitFor([&] { return cancelled.isFinished(); }, 3000);
  ASSERT_TRUE(cancelled.isFinished());
  EXPECT_TRUE(cancelled.result().isEmpty());

  QTest::qWaitFor([&] { return !window.findChild<QFileDialog*>(); }, 2000);
  ASSERT_EQ(window.findChild<QFileDialog*>(), nullptr) << "a finished dialog deletes itself";
  QFuture<QStringList> chosen = selector.select({FileDialogKind::ChooseFolder, "Folder", dir.path(), {}, {}});
  dialog = window.findChild<QFileDialog*>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->selectedFiles(), QStringList{dir.path()});
  static_cast<QDialog*>(dialog)->accept();  // the OK button
  QTest::qWaitFor([&] { return chosen.isFinished(); }, 3000);
  ASSERT_TRUE(chosen.isFinished());
  EXPECT_EQ(chosen.result(), QStringList{dir.path()});
}

// The dialog speaks Chinese with Qt's own translations, and takes the caller's confirm text.
TEST(FileSelector, DialogInChineseWithTheCallersConfirmText) {
  app();
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm"))
    GTEST_SKIP() << "qt6-translations-l10n is not installed";
  QWidget window;
  window.show();
  FileSelector selector(&window);
  FileDialogRequest request;
  request.acceptLabel = "选择图片";
  request.filters = {{"图片", {"png"}}};
  QFuture<QStringList> answer = selector.select(request);
  QFileDialog* dialog = window.findChild<QFileDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "选择图片");
  EXPECT_EQ(dialog->labelText(QFileDialog::Reject), "取消");
  EXPECT_EQ(dialog->labelText(QFileDialog::LookIn), "查找范围：");
  dialog->reject();
  QTest::qWaitFor([&] { return !window.findChild<QFileDialog*>(); }, 2000);
}

}  // namespace
}  // namespace platform

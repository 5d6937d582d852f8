// The tool pages' drop-down and the input preview, offscreen.
#include <gtest/gtest.h>

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/shared/widgets/tool_window/tool_input_preview.h"
#include "app/shared/widgets/tool_window/tool_window_select.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

using app::testing::TestWindow;

const std::vector<ToolWindowSelectEntry> kModes{{"smart", "智能"}, {"keyword", "关键词"}, {"time", "时间"}};

TEST(ToolWindowSelectTest, TheMenuIsAsWideAsTheControlAndOpensEightPixelsBelow) {
  TestWindow window({400, 300}, true);
  auto* select = new ToolWindowSelect("keyword", kModes, window.get());
  select->setControlWidth(120);
  select->move(30, 40);
  select->show();
  QApplication::processEvents();
  EXPECT_EQ(select->displayText(), QString::fromUtf8("关键词"));

  QSignalSpy changed(select, &ToolWindowSelect::changed);
  QTest::mouseClick(select, Qt::LeftButton);
  QWidget* menu = select->menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->width(), 120);
  EXPECT_EQ(menu->geometry().topLeft(), select->mapToGlobal(QPoint(0, 34 + 8)));
  auto* time = menu->findChild<QWidget*>("tool-window-select-time");
  ASSERT_NE(time, nullptr);
  QTest::mouseClick(time, Qt::LeftButton);
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toString(), "time");
  QApplication::processEvents();
  EXPECT_EQ(select->menu(), nullptr) << "the menu closed";
  EXPECT_EQ(select->value(), "keyword") << "the owner sets the new value";

  select->showMenu();
  select->menu()->close();  // dismissed
  QApplication::processEvents();
  EXPECT_EQ(changed.size(), 1);
}

TEST(ToolWindowSelectTest, AValueWithoutEntryShowsItselfAndALongMenuIsCapped) {
  TestWindow window({400, 300}, true);
  std::vector<ToolWindowSelectEntry> languages;
  for (int i = 0; i < 20; ++i) languages.push_back({QString::number(i), QString::number(i)});
  auto* select = new ToolWindowSelect("unknown", languages, window.get());
  EXPECT_EQ(select->displayText(), "unknown");
  select->setMenuMaxHeight(280);
  select->resize(select->sizeHint());
  select->show();
  select->showMenu();
  EXPECT_EQ(select->menu()->height(), 280);
  select->menu()->close();

  // Inside a bounded row without its own width, it fills the row.
  auto* row = new QWidget(window.get());
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* filling = new ToolWindowSelect("smart", kModes, row);
  layout->addWidget(filling);
  row->setGeometry(0, 100, 300, 34);
  row->show();
  QApplication::processEvents();
  EXPECT_EQ(filling->width(), 300);
  EXPECT_LT(ToolWindowSelect("smart", kModes).sizeHint().width(), 100) << "unbounded: as wide as its text and arrow";
}

TEST(ToolInputPreviewTest, EmptyAndErrorStates) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good.png");
  QImage(40, 30, QImage::Format_RGB32).save(good);
  const QString corrupt = dir.filePath("corrupt.png");
  QFile file(corrupt);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture");
  file.close();
  const auto input = [](QString path, ToolInputKind kind = ToolInputKind::screenshot) {
    ToolInput value;
    value.assetId = "asset";
    value.kind = kind;
    value.path = std::move(path);
    return value;
  };

  struct Case {
    std::optional<ToolInput> input;
    std::optional<QString> text;
  } cases[] = {
      {std::nullopt, QString()},
      {input(good), std::nullopt},
      {input(corrupt), QString::fromUtf8("图片无法解码")},
      {input(dir.filePath("gone.png")), QString::fromUtf8("图片文件不可用")},
      {input(QString(), ToolInputKind::text), QString::fromUtf8("图片文件不可用")},
  };
  for (const Case& c : cases) {
    ToolInputPreview preview(c.input);
    preview.resize(200, 120);
    EXPECT_EQ(preview.emptyText(), c.text) << (c.input ? c.input->path.toStdString() : "no input");
    preview.grab();  // paints without failing
  }

  ToolInputPreview preview(input(good));
  EXPECT_FALSE(preview.emptyText());
  QFile::remove(good);
  EXPECT_EQ(preview.emptyText(), QString::fromUtf8("图片文件不可用")) << "a file deleted after the first paint";
}

}  // namespace
}  // namespace app

// The tool pages' text field, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTest>

#include "app/shared/widgets/tool_window/tool_panel_text_field.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

using app::testing::TestWindow;

struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A new hint on an empty field is drawn without waiting for a click: the old one must not stay on
// screen beside a status that says otherwise.
TEST(ToolPanelTextFieldTest, ANewHintOnAnEmptyFieldIsRedrawnAtOnce) {
  TestWindow window({300, 200});
  auto* field = new ToolPanelTextField({}, {}, window.get());
  field->resize(280, 120);
  field->showHint(QStringLiteral("正在使用常规翻译..."));
  PaintCounter counter;
  field->viewport()->installEventFilter(&counter);
  field->show();
  // The first picture, and whatever the show still had queued, before counting.
  const auto paintsWithin = [&](int ms) {
    for (int waited = 0; waited < ms && counter.paints == 0; waited += 10) QTest::qWait(10);
    return counter.paints;
  };
  ASSERT_GE(paintsWithin(2000), 1);
  QTest::qWait(50);
  counter.paints = 0;

  field->showHint(QStringLiteral("所选模型在此版本无法安装"));
  EXPECT_EQ(field->placeholderText(), QStringLiteral("所选模型在此版本无法安装"));
  EXPECT_GE(paintsWithin(2000), 1) << "the empty field kept the old hint on screen";

  QTest::qWait(50);
  counter.paints = 0;
  field->showHint(QStringLiteral("所选模型在此版本无法安装"));
  QTest::qWait(50);
  EXPECT_EQ(counter.paints, 0) << "the same hint again draws nothing";
  field->viewport()->removeEventFilter(&counter);
}

}  // namespace
}  // namespace app

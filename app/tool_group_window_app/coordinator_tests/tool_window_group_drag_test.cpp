// Two real group windows on the test display: the pointer drags one by its title strip until it
// lies beside the other (xdotool, with the window manager moving the window), the merge preview
// shows in both, and the drop merges the groups into the primary window.
#include <gtest/gtest.h>

#include <QProcess>
#include <QWidget>

#include "app/core/tool_windows/coordinator/testing/tool_window_coordinator_fixture.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using testing::ToolWindowTestHost;
using Kind = DesktopWindowKind;

void xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  ASSERT_TRUE(process.waitForFinished(5000)) << arguments.join(' ').toStdString();
}

void pointerTo(QPoint point) { xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())}); }

class ToolWindowGroupDragTest : public testing::ToolWindowCoordinatorTest {
 protected:
  QWidget* frameOf(const QString& window) { return host().host().find(window)->window(); }
  bool previewSeen(const QString& window) {
    const Json previews = host().received(window, "toolWindow.groupMergePreview");
    return std::any_of(previews.begin(), previews.end(), [](const Json& p) { return p["payload"]["visible"] == true; });
  }
};

TEST_F(ToolWindowGroupDragTest, DroppingOneGroupBesideAnotherMergesThemIntoOneWindow) {
  const QString primary = waitForTask(coordinator().show(Kind::ocr));
  const QString primaryId = onlyGroup().id();
  const Json other = {{"id", "g-other"}, {"tabs", Json::array({toJson(ToolTabRef::primary(Kind::history))})},
                      {"activeTabId", "history:default"}, {"bounds", groupRectToJson(QRectF(40, 60, 600, 420))},
                      {"pinned", false}};
  ASSERT_TRUE(fromWindow(primary, "toolWindow.groupReady", Kind::history, {{"group", other}, {"firstFrameRendered", true}}).isSuccess());
  const QString dragged = waitForTask(coordinator().show(Kind::history));
  ASSERT_NE(dragged, primary);
  QWidget* target = frameOf(primary);
  QWidget* moving = frameOf(dragged);
  ASSERT_TRUE(ToolWindowTestHost::waitFor([&] { return target->isVisible() && moving->isVisible(); }));
  ToolWindowTestHost::waitFor([] { return false; }, 300);  // the window manager places both

  // Grab the dragged window's title strip where no control lies and carry it 8 px left of the target.
  const QRect from = moving->frameGeometry();
  const QRect to = target->frameGeometry();
  const QWidget* free = moving->findChild<QWidget*>(QStringLiteral("tool-group-empty-drag-region"));
  ASSERT_TRUE(free && free->isVisible());
  const QPoint grab = free->mapToGlobal(free->rect().center());
  const QPoint delta(to.left() - 8 - from.width() - from.left(), to.top() - from.top());
  // The press and the first motion start the window's move; this window manager does not follow
  // synthetic pointer motion, so the frame is then carried as a move would carry it.
  pointerTo(grab);
  xdotool({"mousedown", "1"});
  ToolWindowTestHost::waitFor([] { return false; }, 50);
  pointerTo(grab + QPoint(0, 20));
  ToolWindowTestHost::waitFor([] { return false; }, 100);
  xdotool({"mouseup", "1"});
  // One xdotool run for the whole carry: a loaded machine cannot stretch a pause between two
  // steps past the move's end.
  const QString id = QString::number(moving->winId());
  QStringList carry;
  for (int step = 1; step <= 10; ++step) {
    const QPoint at = from.topLeft() + delta * step / 10;
    if (step > 1) carry << "sleep" << "0.02";
    carry << "windowmove" << id << QString::number(at.x()) << QString::number(at.y());
  }
  xdotool(carry);
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return previewSeen(dragged) && previewSeen(primary); }, 3000))
      << "the window now stands at " << moving->frameGeometry().x() << ", " << moving->frameGeometry().y();

  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return coordinator().groupIds().size() == 1; }, 5000));
  ASSERT_EQ(coordinator().groupIds(), std::vector<QString>{primaryId});
  EXPECT_EQ(onlyGroup().tabs().size(), 2u);
  EXPECT_EQ(onlyGroup().activeTabId(), "history:default");
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return host().host().find(dragged) == nullptr; }, 3000))
      << "the dragged window is destroyed";
  EXPECT_TRUE(target->isVisible());
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return stored().groups.size() == 1; }));
  EXPECT_EQ(stored().groups.front().id(), primaryId);
}

}  // namespace
}  // namespace app

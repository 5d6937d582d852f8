#include "platform/system/window_list.h"

#include "platform/system/gui_test_support.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace platform::system {
namespace {

TEST(WindowListTest, SeesAQtWindowAndActivatesIt) {
  app();
  QRasterWindow first;
  first.setTitle("Tolvane list test one");
  first.setGeometry(100, 100, 300, 200);
  QRasterWindow second;
  second.setTitle("Tolvane list test two");
  second.setGeometry(500, 100, 300, 200);
  first.show();
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));

  WindowList list;
  ASSERT_TRUE(list.isValid());
  const auto firstId = static_cast<WindowList::WindowId>(first.winId());
  const auto secondId = static_cast<WindowList::WindowId>(second.winId());
  ASSERT_TRUE(waitFor([&] { return list.clientWindows().contains(firstId) && list.clientWindows().contains(secondId); }));
  EXPECT_EQ(list.title(firstId), "Tolvane list test one");
  EXPECT_EQ(list.processId(firstId), ::getpid());
  EXPECT_EQ(list.geometry(firstId).size(), QSize(300, 200));

  for (const auto id : {firstId, secondId}) {
    ASSERT_TRUE(list.activateWindow(id));
    EXPECT_TRUE(waitFor([&] { return list.activeWindow() == id; })) << "window " << id;
  }
  EXPECT_TRUE(waitFor([&] { return second.isActive(); }));
  EXPECT_TRUE(list.title(0xFFFFFF).isEmpty());
  EXPECT_TRUE(list.geometry(0xFFFFFF).isEmpty());
}

TEST(WindowListTest, RestacksAWindowBelowAnother) {
  app();
  QRasterWindow lower;
  lower.setTitle("Tolvane stack test lower");
  lower.setGeometry(150, 150, 300, 200);
  QRasterWindow upper;
  upper.setTitle("Tolvane stack test upper");
  upper.setGeometry(250, 200, 300, 200);
  lower.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lower));
  upper.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&upper));

  WindowList list;
  const auto lowerId = static_cast<WindowList::WindowId>(lower.winId());
  const auto upperId = static_cast<WindowList::WindowId>(upper.winId());
  const auto below = [&](WindowList::WindowId a, WindowList::WindowId b) {
    const auto order = list.stackingOrder();
    return order.contains(a) && order.contains(b) && order.indexOf(a) < order.indexOf(b);
  };
  ASSERT_TRUE(waitFor([&] { return below(lowerId, upperId); }));
  const common::Expected<void> restacked = list.restackBelow(upperId, lowerId);
  ASSERT_TRUE(restacked) << restacked.error().message.toStdString();
  EXPECT_TRUE(waitFor([&] { return below(upperId, lowerId); }));
}

// The root window's children from the bottom up: managed windows appear as their frames.
QList<WindowList::WindowId> rootChildren() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  QList<WindowList::WindowId> children;
  if (auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
    const xcb_window_t* ids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) children.append(ids[i]);
    std::free(tree);
  }
  xcb_disconnect(connection);
  return children;
}

TEST(WindowListTest, StacksAnUnmanagedWindowDirectlyBelowAManagedOnesFrame) {
  app();
  QRasterWindow managed;
  managed.setTitle("Tolvane stack test managed");
  managed.setGeometry(150, 150, 300, 200);
  managed.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&managed));
  QRasterWindow unmanaged;
  unmanaged.setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  unmanaged.setGeometry(0, 0, 800, 600);
  unmanaged.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&unmanaged));
  QGuiApplication::sync();

  WindowList list;
  const auto managedId = static_cast<WindowList::WindowId>(managed.winId());
  const auto unmanagedId = static_cast<WindowList::WindowId>(unmanaged.winId());
  ASSERT_TRUE(waitFor([&] { return list.stackingOrder().contains(managedId); }));
  const QList<WindowList::WindowId> before = rootChildren();
  ASSERT_EQ(before.last(), unmanagedId) << "a window mapped without a manager lands on top";
  ASSERT_EQ(before.indexOf(managedId), -1) << "the manager keeps the window in a frame, the root's child";

  const common::Expected<void> stacked = list.stackUnmanagedBelow(unmanagedId, managedId);
  ASSERT_TRUE(stacked) << stacked.error().message.toStdString();
  const QList<WindowList::WindowId> after = rootChildren();
  const qsizetype at = after.indexOf(unmanagedId);
  ASSERT_GE(at, 0);
  ASSERT_LT(at + 1, after.size()) << "the unmanaged window is still on top";
  EXPECT_EQ(after.size(), before.size());
  // Directly below the frame that holds the managed window.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, managedId), nullptr);
  ASSERT_NE(tree, nullptr);
  WindowList::WindowId holder = managedId;
  while (tree && tree->parent != tree->root) {
    holder = tree->parent;
    std::free(tree);
    tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, holder), nullptr);
  }
  std::free(tree);
  xcb_disconnect(connection);
  EXPECT_EQ(after[at + 1], holder);

  const common::Expected<void> noSibling = list.stackUnmanagedBelow(unmanagedId, 0xFFFFFF);
  ASSERT_FALSE(noSibling) << "no such window";
  EXPECT_EQ(noSibling.error().code, "noTopLevelWindow");
  EXPECT_TRUE(noSibling.error().message.contains(QStringLiteral("no top-level window")))
      << noSibling.error().message.toStdString();
}

}  // namespace
}  // namespace platform::system

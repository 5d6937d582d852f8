// Runs on the test display (Xvfb + openbox) and checks what the X server and the window
// manager see, with xprop/xdotool and a second X connection.
#include "platform/plugins/window_manager/window_manager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "window_manager_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt tears down its own globals at exit.
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 3000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    QTest::qWait(20);
  }
  return true;
}

// Runs a command while this process keeps serving its own X events.
QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  while (!process.waitForFinished(10)) QCoreApplication::processEvents();
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString property(const QWidget& w, const char* name) {
  return run("xprop", {"-id", QString::number(w.winId()), name});
}

// What another client does when the user clicks the frame's close button.
void sendDeleteWindow(WId window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(strlen(name)), name), nullptr);
    const xcb_atom_t a = r->atom;
    std::free(r);
    return a;
  };
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = xcb_window_t(window);
  message.type = atom("WM_PROTOCOLS");
  message.data.data32[0] = atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_generic_error_t* error = xcb_request_check(
      c, xcb_send_event_checked(c, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message)));
  EXPECT_EQ(error, nullptr) << "X error " << int(error ? error->error_code : 0);
  std::free(error);
  xcb_disconnect(c);
}

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run inside scripts/test-session";
    widget_ = std::make_unique<QWidget>();
    manager_ = std::make_unique<WindowManager>(widget_.get());
  }
  void TearDown() override {
    manager_.reset();
    widget_.reset();
  }
  void showWith(const WindowOptions& options) {
    bool ready = false;
    QFuture<void> done = manager_->waitUntilReadyToShow(options, [&] {
      ready = true;
      manager_->show();
    });
    ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
    EXPECT_TRUE(ready);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
  }
  bool stateHas(const char* atom) const { return property(*widget_, "_NET_WM_STATE").contains(atom); }

  std::unique_ptr<QWidget> widget_;
  std::unique_ptr<WindowManager> manager_;
};

TEST_F(WindowManagerTest, OptionsReachTheNativeWindowBeforeItIsShown) {
  WindowOptions options;
  options.size = QSize(420, 300);
  options.titleBarHidden = true;
  options.alwaysOnTop = true;
  options.skipTaskbar = true;
  options.minimumSize = QSize(200, 150);
  options.maximumSize = QSize(1000, 800);
  options.center = true;
  showWith(options);

  EXPECT_TRUE(manager_->isVisible());
  EXPECT_TRUE(manager_->isAlwaysOnTop());
  EXPECT_TRUE(waitUntil([&] { return stateHas("_NET_WM_STATE_ABOVE"); })) << property(*widget_, "_NET_WM_STATE").toStdString();
  EXPECT_TRUE(stateHas("_NET_WM_STATE_SKIP_TASKBAR")) << property(*widget_, "_NET_WM_STATE").toStdString();
  EXPECT_EQ(widget_->size(), QSize(420, 300));
  EXPECT_EQ(widget_->minimumSize(), QSize(200, 150));
  EXPECT_EQ(widget_->maximumSize(), QSize(1000, 800));
  // Centred in the primary monitor's work area (1920x1200 at the origin).
  const QPoint centre = manager_->bounds().center();
  EXPECT_NEAR(centre.x(), 960, 2);
  EXPECT_LT(std::abs(centre.y() - 600), 40);  // the tray panel may take a strip of the work area
}

TEST_F(WindowManagerTest, AlwaysOnTopSkipTaskbarAndOpacityChangeOnAShownWindow) {
  showWith({});
  EXPECT_FALSE(stateHas("_NET_WM_STATE_ABOVE"));

  manager_->setAlwaysOnTop(true);
  EXPECT_TRUE(waitUntil([&] { return stateHas("_NET_WM_STATE_ABOVE"); }));
  EXPECT_TRUE(widget_->isVisible()) << "changing the hint must not hide the window";
  manager_->setAlwaysOnTop(false);
  EXPECT_TRUE(waitUntil([&] { return !stateHas("_NET_WM_STATE_ABOVE"); }));
  EXPECT_FALSE(manager_->isAlwaysOnTop());

  manager_->setSkipTaskbar(true);
  EXPECT_TRUE(waitUntil([&] { return stateHas("_NET_WM_STATE_SKIP_TASKBAR"); }));
  // Hiding withdraws the window; the hint must come back with the next show.
  manager_->hide();
  EXPECT_FALSE(manager_->isVisible());
  manager_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
  EXPECT_TRUE(waitUntil([&] { return stateHas("_NET_WM_STATE_SKIP_TASKBAR"); }));
  manager_->setSkipTaskbar(false);
  EXPECT_TRUE(waitUntil([&] { return !stateHas("_NET_WM_STATE_SKIP_TASKBAR"); }));

  manager_->setOpacity(0.5);
  EXPECT_NEAR(manager_->opacity(), 0.5, 0.01);
  EXPECT_TRUE(waitUntil([&] { return property(*widget_, "_NET_WM_WINDOW_OPACITY").contains("= 2147483648"); }))
      << property(*widget_, "_NET_WM_WINDOW_OPACITY").toStdString();
  manager_->setOpacity(7);
  EXPECT_EQ(manager_->opacity(), 1.0);
}

TEST_F(WindowManagerTest, BoundsAreWhereTheXServerPutsTheWindow) {
  WindowOptions options;
  options.titleBarHidden = true;
  showWith(options);
  QSignalSpy moved(manager_.get(), &WindowManager::moved);
  QSignalSpy resized(manager_.get(), &WindowManager::resized);

  const QRect target(2000, 100, 500, 400);  // on the right-hand monitor
  manager_->setBounds(target);
  ASSERT_TRUE(waitUntil([&] { return manager_->bounds() == target; })) << manager_->bounds().x();
  // The window manager may still be placing the frame when the client's own bounds already read the target.
  QString geometry;
  EXPECT_TRUE(waitUntil([&] {
    geometry = run("xdotool", {"getwindowgeometry", QString::number(widget_->winId())});
    return geometry.contains("Position: 2000,100") && geometry.contains("Geometry: 500x400");
  })) << geometry.toStdString();
  // The end of the move and of the resize is reported once things settle.
  EXPECT_TRUE(waitUntil([&] { return moved.count() >= 1 && resized.count() >= 1; }));
  EXPECT_EQ(moved.last().at(0).toRect(), target);
}

TEST_F(WindowManagerTest, PreventedCloseKeepsTheWindowAndOnlyReports) {
  showWith({});
  QSignalSpy closeRequests(manager_.get(), &WindowManager::closeRequested);
  manager_->setPreventClose(true);

  sendDeleteWindow(widget_->winId());  // the window manager's close button
  ASSERT_TRUE(waitUntil([&] { return closeRequests.count() == 1; }));
  manager_->close();  // the app's own close button
  EXPECT_EQ(closeRequests.count(), 2);
  QTest::qWait(100);  // a close would have hidden it by now
  EXPECT_TRUE(widget_->isVisible());

  manager_->destroy();  // bypasses the prevention and reports nothing, from the event loop
  EXPECT_TRUE(widget_->isVisible());
  EXPECT_TRUE(waitUntil([&] { return !widget_->isVisible(); }));
  EXPECT_EQ(closeRequests.count(), 2);

  manager_->show();
  manager_->setPreventClose(false);
  manager_->close();
  EXPECT_EQ(closeRequests.count(), 3);
  EXPECT_FALSE(widget_->isVisible());
}

// A main window whose close frees the engine, and with it the plug-in that asked for the close.
class TearDownOnClose : public QWidget {
 public:
  std::unique_ptr<WindowManager> manager;
  bool closed = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    manager.reset();
    closed = true;
  }
};

TEST_F(WindowManagerTest, DestroyReturnsBeforeTheCloseFreesThePlugin) {
  TearDownOnClose window;
  window.manager = std::make_unique<WindowManager>(&window);
  QPointer<WindowManager> guard(window.manager.get());
  window.manager->setPreventClose(true);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  window.manager->destroy();
  EXPECT_FALSE(window.closed);
  ASSERT_TRUE(guard) << "destroy must not free its own plug-in while it runs";
  EXPECT_TRUE(waitUntil([&] { return window.closed; }));
  EXPECT_FALSE(guard);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowManagerTest, StateChangesAreQueriedAndReported) {
  QSignalSpy maximized(manager_.get(), &WindowManager::maximized);
  QSignalSpy unmaximized(manager_.get(), &WindowManager::unmaximized);
  QSignalSpy focused(manager_.get(), &WindowManager::focused);
  showWith({});

  manager_->focus();
  EXPECT_TRUE(waitUntil([&] { return manager_->isFocused() && focused.count() >= 1; }));

  manager_->maximize();
  EXPECT_TRUE(waitUntil([&] { return manager_->isMaximized() && maximized.count() == 1; }));
  manager_->unmaximize();
  EXPECT_TRUE(waitUntil([&] { return !manager_->isMaximized() && unmaximized.count() == 1; }));

  manager_->minimize();
  EXPECT_TRUE(waitUntil([&] { return manager_->isMinimized(); }));
  EXPECT_FALSE(manager_->isVisible());
  manager_->restore();
  EXPECT_TRUE(waitUntil([&] { return !manager_->isMinimized() && manager_->isVisible(); }));
}

TEST_F(WindowManagerTest, NativeMoveNeedsAWindow) {
  EXPECT_FALSE(manager_->startDragging());  // no native window yet: refused, not crashed
}

}  // namespace
}  // namespace platform

#include "host/palette_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QWidget>

#include "host/native_window_id.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_view.h"
#include "platform/system/x_connection.h"

namespace host {
namespace {

using common::Json;

platform::EngineProject testProject() {
  platform::EngineProject project;
  project.appModulePath = qEnvironmentVariable("HOST_TEST_MODULE");
  return project;
}

platform::MethodResult call(platform::MethodChannel& channel, const char* method, Json arguments = nullptr) {
  std::optional<platform::MethodResult> result;
  QEventLoop loop;
  channel.invokeMethod(QString::fromLatin1(method), arguments, [&](const platform::MethodResult& r) {
    result = r;
    loop.quit();
  });
  if (!result) loop.exec();
  return *result;
}

// True once the window manager has let go of a hidden window: its WM_STATE is gone (or Withdrawn)
// and the window is back on the root, out of the manager's frame. A window mapped again before
// that is dropped by the manager as it finishes the withdrawal.
bool withdrawnByWindowManager(const QWidget& w) {
  if (!w.windowHandle()) return true;  // never shown
  static const platform::system::XConnection x;
  // The handle's id: the widget's own one is stale once a flag change re-created the native window.
  const auto window = xcb_window_t(w.windowHandle()->winId());
  const xcb_atom_t wmState = x.atom("WM_STATE");
  xcb_get_property_reply_t* state =
      xcb_get_property_reply(x.get(), xcb_get_property(x.get(), 0, window, wmState, wmState, 0, 1), nullptr);
  const bool stateGone = !state || xcb_get_property_value_length(state) < 4 ||
                         *static_cast<const quint32*>(xcb_get_property_value(state)) == 0;
  std::free(state);
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr);
  const bool onRoot = tree && tree->parent == tree->root;
  std::free(tree);
  return stateGone && onRoot;
}

// One sub-window engine with its palette channel, in a top-level window of its own.
struct Palette {
  Palette() : engine(std::make_unique<platform::Engine>(testProject())), frame(std::make_unique<QWidget>()) {
    frame->resize(160, 120);
    engine->view()->setParent(frame.get());
    palette = engine->registrar().add(std::make_unique<PaletteWindow>(*engine));
    app = std::make_unique<platform::MethodChannel>(engine->appMessenger(), QStringLiteral("app.colorPalette/window"));
  }
  ~Palette() {
    app.reset();
    engine.reset();
  }
  platform::MethodResult call(const char* method, Json arguments = nullptr) {
    return host::call(*app, method, std::move(arguments));
  }
  bool marked() const { return frame->property(kVisiblePinnedPaletteProperty).isValid(); }

  std::unique_ptr<platform::Engine> engine;
  std::unique_ptr<QWidget> frame;
  PaletteWindow* palette = nullptr;
  std::unique_ptr<platform::MethodChannel> app;
};

class PaletteWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "palette_window_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt tears its devices down before static destructors would run.
    new QApplication(argc, argv);
  }
};

TEST_F(PaletteWindowTest, RefusesCallsBeforeRegistration) {
  Palette p;
  struct Case {
    const char* method;
    Json arguments;
    const char* code;
  };
  const Case cases[] = {{"reveal", nullptr, "PALETTE_NOT_REGISTERED"},
                        {"snapshot", nullptr, "PALETTE_NOT_REGISTERED"},
                        {"noSuchMethod", nullptr, "PALETTE_NOT_REGISTERED"},
                        {"setPinned", true, "INVALID_PALETTE_STATE"},
                        {"register", 1, "INVALID_PALETTE_STATE"},
                        {"register", nullptr, "INVALID_PALETTE_STATE"}};
  for (const Case& c : cases) {
    const auto result = p.call(c.method, c.arguments);
    ASSERT_TRUE(result.isError()) << c.method;
    EXPECT_EQ(result.error().code.toStdString(), c.code) << c.method;
  }
  EXPECT_EQ(p.call("reveal").error().message, QStringLiteral("This engine has no palette."));
  EXPECT_EQ(p.call("register", "yes").error().message, QStringLiteral("Register this palette first."));
  EXPECT_FALSE(p.palette->registered());
}

TEST_F(PaletteWindowTest, PinAndVisibilityTogetherDecideTheTopmostBand) {
  Palette p;
  struct Step {
    const char* method;
    Json arguments;
    bool visible, onTop, marked;
  };
  const Step steps[] = {
      {"register", true, false, false, false},  // pinned but hidden: not yet on top
      {"reveal", nullptr, true, true, true},
      {"hideForCapture", nullptr, true, true, true},  // pinned palettes stay for the capture
      {"setPinned", false, true, false, false},
      {"hideForCapture", nullptr, false, false, false},
      {"reveal", nullptr, true, false, false},
      {"setPinned", true, true, true, true},
      {"close", nullptr, false, false, false},
  };
  for (const Step& s : steps) {
    const auto result = p.call(s.method, s.arguments);
    ASSERT_TRUE(result.isSuccess()) << s.method;
    EXPECT_EQ(result.value()["visible"], s.visible) << s.method;
    EXPECT_EQ(result.value()["alwaysOnTop"], s.onTop) << s.method;
    EXPECT_EQ(p.marked(), s.marked) << s.method;
    if (s.visible) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(p.frame.get())) << s.method;
    } else {
      EXPECT_TRUE(QTest::qWaitFor([&] { return withdrawnByWindowManager(*p.frame); })) << s.method;
    }
  }
  EXPECT_TRUE(p.call("noSuchMethod").isNotImplemented());
  EXPECT_EQ(p.call("snapshot").value()["hwnd"], static_cast<std::int64_t>(nativeWindowId(p.frame.get())));
}

TEST_F(PaletteWindowTest, RevealShowsWithoutTakingTheFocus) {
  QWidget other;
  other.setGeometry(600, 200, 200, 150);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  Palette p;
  ASSERT_TRUE(p.call("register", true).isSuccess());
  ASSERT_TRUE(p.call("reveal").isSuccess());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p.frame.get()));
  QTest::qWait(300);  // an activation would have come by now
  EXPECT_TRUE(other.isActiveWindow());
  EXPECT_FALSE(p.frame->isActiveWindow());
}

}  // namespace
}  // namespace host

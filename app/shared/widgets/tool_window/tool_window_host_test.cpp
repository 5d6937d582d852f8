// The standalone tool-window host in an engine of its own beside a main engine with the real
// coordinator: placement from the saved frame, the ready report, the debounced frame saves, the
// pin toggle, capture requests and the calls it answers.
#include "app/shared/widgets/tool_window/tool_window_host.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include "app/core/tool_windows/coordinator/testing/tool_window_test_host.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_failure.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/view_environment.h"
#include "common/wait_for_task.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using testing::ToolWindowTestHost;
using Kind = DesktopWindowKind;

const platform::Display kPrimary{QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1.0, true};
const platform::Display kSecond{QStringLiteral("HDMI-1"), QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1000), 1.0, false};

class ToolWindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_.emplace(QString::fromLocal8Bit(qgetenv("TOOL_GROUP_TEST_MODULE")));
    waitForTask(main_->coordinator().initialize());
    const common::Expected<QString> created = main_->host().createWindow(QString(), true);
    ASSERT_TRUE(created) << created.error().message.toStdString();
    toolWindow_ = *created;
    windows_ = main_->host().find(toolWindow_);
    manager_.emplace(windows_->window());
  }
  void TearDown() override {
    host_.reset();
    ToolWindowTestHost::waitFor([] { return false; }, 300);  // frame saves under way finish
    manager_.reset();
    main_.reset();
  }

  ToolWindowHost& makeHost(Kind kind = Kind::ocr) {
    ToolWindowHostDependencies d{windows_, &*manager_, &main_->prefs(), [] { return QList<platform::Display>{kPrimary, kSecond}; },
                                 &appearance_, [this](const Json& theme) { themes_.push_back(theme); }};
    ToolWindowHostCallbacks callbacks{[this](ToolTransfer t) { transfers_.push_back(std::move(t)); }, {},
                                      [this](const ToolWindowMessage& m) { seen_.push_back(m.method); }};
    host_.emplace(std::move(d), DesktopWindowLaunchArgs{kind, main_->mainWindow().windowId()}, std::move(callbacks));
    return *host_;
  }
  void saveGeometry(Kind kind, ToolWindowGeometry geometry) {
    waitForTask(ToolWindowGeometryStore(main_->prefs()).save(kind, geometry));
  }
  std::optional<ToolWindowGeometry> savedGeometry(Kind kind) {
    return waitForTask(ToolWindowGeometryStore(main_->prefs()).restore(kind));
  }
  platform::MethodResult toHost(const QString& method, Json payload = Json::object(), int version = 1) {
    return main_->call(toolWindow_, method,
                       {{"protocolVersion", version}, {"requestId", "1"}, {"kind", "ocr"}, {"method", method.toStdString()}, {"payload", payload}});
  }

  std::optional<ToolWindowTestHost> main_;
  QString toolWindow_;
  platform::MultiWindow* windows_ = nullptr;
  std::optional<platform::WindowManager> manager_;
  ToolWindowAppearanceController appearance_;
  std::optional<ToolWindowHost> host_;
  std::vector<Json> themes_;
  std::vector<ToolTransfer> transfers_;
  std::vector<QString> seen_;
};

TEST_F(ToolWindowHostTest, StartsWithinTheKindsSizesOnTheSavedOrPrimaryDisplayAndReportsReady) {
  saveGeometry(Kind::ocr, {QPointF(100, 80), QSizeF(200, 2000), QStringLiteral("gone-display"), false});
  ToolWindowHost& host = makeHost();
  EXPECT_EQ(host.phase(), ToolWindowPhase::initializing);
  waitForTask(host.start());
  EXPECT_EQ(host.phase(), ToolWindowPhase::idle);
  EXPECT_EQ(manager_->bounds().size(), QSize(550, 900)) << "clamped to 550 ... 1200 x 380 ... 900";
  EXPECT_EQ(host.displayId(), "DP-1") << "an unknown display falls back to the primary one";
  EXPECT_FALSE(host.pinned());
  EXPECT_FALSE(manager_->isAlwaysOnTop());
  EXPECT_TRUE(manager_->isPreventClose());
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return !main_->coordinator().isPinnedForTesting(Kind::ocr); }))
      << "the main window took the ready report's pin state";
}

TEST_F(ToolWindowHostTest, FrameSavesWaitForTheLastMoveAndPinTogglesAreReported) {
  saveGeometry(Kind::translation, {QPointF(2000, 40), QSizeF(600, 400), QStringLiteral("HDMI-1"), true});
  ToolWindowHost& host = makeHost(Kind::translation);
  waitForTask(host.start());
  EXPECT_EQ(host.displayId(), "HDMI-1");
  EXPECT_TRUE(manager_->isAlwaysOnTop());

  manager_->show();  // a hidden window gets no move events
  ToolWindowTestHost::waitFor([] { return false; }, 300);
  for (int x : {2010, 2020, 2030}) {
    manager_->setBounds(QRect(x, 50, 600, 400));
    ToolWindowTestHost::waitFor([] { return false; }, 60);
  }
  EXPECT_EQ(savedGeometry(Kind::translation)->position, QPointF(2000, 40)) << "not before 250 ms of quiet";
  ToolWindowTestHost::waitFor([&] { return savedGeometry(Kind::translation)->position == QPointF(2030, 50); }, 1000);
  EXPECT_EQ(savedGeometry(Kind::translation)->position, QPointF(2030, 50));

  waitForTask(host.actions().togglePin());
  EXPECT_FALSE(host.pinned());
  EXPECT_FALSE(manager_->isAlwaysOnTop());
  EXPECT_FALSE(main_->coordinator().isPinnedForTesting(Kind::translation));
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return savedGeometry(Kind::translation)->pinned == false; }));
}

TEST_F(ToolWindowHostTest, CaptureNeedsTheMainWindowAndCarriesItsRefusal) {
  ToolWindowHost& host = makeHost();
  try {
    waitForTask(host.actions().capture());
    ADD_FAILURE() << "accepted before start-up";
  } catch (const ToolWindowCaptureRejected& e) {
    EXPECT_EQ(e.reason(), "tool_window_not_ready");
  }
  waitForTask(host.start());
  try {
    waitForTask(host.actions().capture());
    ADD_FAILURE() << "accepted without a capture handler";
  } catch (const ToolWindowCaptureRejected& e) {
    EXPECT_EQ(e.reason(), "capture_handler_unavailable");
  }
}

TEST_F(ToolWindowHostTest, AnswersTheMainWindowsCalls) {
  ToolWindowHost& host = makeHost();
  waitForTask(host.start());
  const Json transfer = {{"transferId", "t-1"}, {"target", "ocr"}, {"modulePayload", {{"a", 1}, {"b", 2}}}};
  ASSERT_TRUE(toHost("toolWindow.transfer", {{"transferId", "t-1"}, {"target", "ocr"}, {"modulePayload", {{"a", 1}, {"b", 2}}}}).isSuccess());
  ASSERT_TRUE(toHost("toolWindow.transfer", {{"transfer", transfer}, {"modulePayload", {{"b", 3}}}}).isSuccess());
  ASSERT_EQ(transfers_.size(), 2u);
  EXPECT_EQ(transfers_[0].transferId, "t-1") << "a bare transfer map is taken";
  EXPECT_EQ(transfers_[1].modulePayload, (Json{{"a", 1}, {"b", 3}}));

  EXPECT_TRUE(toHost("toolWindow.themeChanged", {{"themeId", "x"}}, 2).isSuccess());
  ASSERT_EQ(themes_.size(), 1u) << "the theme is applied whatever the version";
  EXPECT_EQ(themes_[0], (Json{{"themeId", "x"}}));
  seen_.clear();
  const platform::MethodResult refused = toHost("toolWindow.appearanceChanged", Json::object(), 2);
  EXPECT_EQ(refused.error().code, "UNSUPPORTED_TOOL_WINDOW_PROTOCOL");
  EXPECT_EQ(seen_, std::vector<QString>{"toolWindow.appearanceChanged"}) << "the page saw it first";

  ASSERT_TRUE(toHost("toolWindow.appearanceChanged", {{"appearance", {{"transparencyEnabled", true}, {"opacity", 0.05}}}}).isSuccess());
  EXPECT_EQ(appearance_.value(), (ToolWindowAppearance{true, 0.1}));
  const Json visibility = toHost("toolWindow.groupVisibilityRequested").value();
  EXPECT_EQ(visibility, (Json{{"visible", false}, {"alwaysOnTop", true}}));
  EXPECT_TRUE(toHost("toolWindow.somethingElse").value().is_null());
  EXPECT_EQ(main_->call(toolWindow_, "toolWindow.transfer", Json::array()).error().code, "INVALID_TOOL_WINDOW_MESSAGE");
}

TEST(ToolWindowVisualOpacityTest, FollowsTheWindowsEffectiveOpacity) {
  QWidget root;
  ViewEnvironment environment(&root);
  auto* child = new QWidget(&root);
  new ToolWindowVisualOpacity(child);
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(child->graphicsEffect());
  ASSERT_TRUE(effect);
  EXPECT_FALSE(effect->isEnabled()) << "outside a tool window content is opaque";
  environment.setToolWindowOpacity(0.3);
  EXPECT_TRUE(effect->isEnabled());
  EXPECT_DOUBLE_EQ(effect->opacity(), 0.3);
  environment.setToolWindowOpacity(std::nullopt);
  EXPECT_FALSE(effect->isEnabled());
  EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
}

}  // namespace
}  // namespace app

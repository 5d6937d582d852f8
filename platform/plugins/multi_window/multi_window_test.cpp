#include "platform/plugins/multi_window/multi_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>

#include <optional>
#include <set>
#include <string>

#include "platform/engine/engine.h"
#include "platform/plugins/multi_window/multi_window_host.h"

namespace platform {
namespace {

using common::Json;

template <class Pred>
bool waitFor(Pred done) {
  QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// A host with a main engine on the test module, as the real host sets it up.
class MultiWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "multi_window_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // never destroyed, as Qt's globals go first
    (void)app;
  }

  void SetUp() override {
    project_.appModulePath = QString::fromLocal8Bit(qgetenv("MULTI_WINDOW_TEST_MODULE"));
    host_ = std::make_unique<MultiWindowHost>(project_);
    host_->setWindowCreatedCallback([this](Engine& engine) {
      created_.push_back(&engine);
      EXPECT_TRUE(engine.isSubWindow());
      EXPECT_NE(engine.registrar().get<MultiWindow>(), nullptr);
      EXPECT_FALSE(engine.isRunning()) << "the callback must run before the app starts";
    });
    mainEngine_ = std::make_unique<Engine>(project_);
    main_ = host_->attach(*mainEngine_);
    const common::Expected<void> started = mainEngine_->run();
    ASSERT_TRUE(started) << started.error().message.toStdString();
  }

  void TearDown() override {
    mainEngine_.reset();
    host_.reset();
  }

  MethodResult call(const QString& target, const QString& method, const Json& args = nullptr) {
    std::optional<MethodResult> result;
    main_->invokeMethod(target, method, args, [&](const MethodResult& r) { result = r; });
    EXPECT_FALSE(result) << "replies must be asynchronous";
    EXPECT_TRUE(waitFor([&] { return result.has_value(); })) << "no reply to " << method.toStdString();
    return result.value_or(MethodResult::error("NO_REPLY"));
  }

  QString create(const QString& launchText, bool hidden = true) {
    const common::Expected<QString> id = main_->createWindow(launchText, hidden);
    EXPECT_TRUE(id) << id.error().message.toStdString();
    return id ? *id : QString();
  }

  EngineProject project_;
  std::unique_ptr<MultiWindowHost> host_;
  std::unique_ptr<Engine> mainEngine_;
  MultiWindow* main_ = nullptr;
  std::vector<Engine*> created_;
};

TEST_F(MultiWindowTest, CreatedWindowStartsHiddenWithItsLaunchTextAndOwnId) {
  const QString text = R"({"windowType":"screenshotBubble","mainWindowId":"0"})";
  const QString id = create(text);
  ASSERT_EQ(created_.size(), 1u);
  EXPECT_NE(id, main_->windowId());
  EXPECT_FALSE(host_->find(id)->window()->isVisible());
  EXPECT_EQ(call(id, "launchText").value(), text.toStdString());
  EXPECT_EQ(call(id, "windowId").value(), id.toStdString());
  EXPECT_EQ(call(main_->windowId(), "launchText").value(), "");

  const QString shown = create("{}", false);
  EXPECT_TRUE(host_->find(shown)->window()->isVisible());
}

TEST_F(MultiWindowTest, CallsBetweenWindowsCarryRepliesCodedErrorsAndNotImplemented) {
  const QString a = create("a");
  const QString b = create("b");
  const Json payload = {{"protocolVersion", 1}, {"payload", {{"x", 1.0}, {"bytes", Json::binary({1, 2})}}}};
  EXPECT_EQ(call(a, "echo", payload).value(), payload);

  auto failed = call(a, "fail", {{"revision", 4}});
  ASSERT_TRUE(failed.isError());
  EXPECT_EQ(failed.error().code, "HISTORY_REVISION_CONFLICT");
  EXPECT_EQ(failed.error().message, "stale revision");
  EXPECT_EQ(failed.error().details, (Json{{"revision", 4}}));
  EXPECT_TRUE(call(a, "unknown").isNotImplemented());

  // Window a calls window b and the main window, and reports what it got back.
  EXPECT_EQ(call(a, "relay", {{"target", b.toStdString()}, {"method", "windowId"}}).value(),
            (Json{{"kind", "success"}, {"value", b.toStdString()}}));
  EXPECT_EQ(call(a, "relay", {{"target", main_->windowId().toStdString()}, {"method", "fail"}, {"arguments", 1}}).value(),
            (Json{{"kind", "error"}, {"code", "HISTORY_REVISION_CONFLICT"}, {"details", 1}}));
  EXPECT_EQ(call(a, "relay", {{"target", "nope"}, {"method", "echo"}}).value(),
            (Json{{"kind", "error"}, {"code", "WINDOW_NOT_FOUND"}, {"details", nullptr}}));

  // Each window has its own app objects.
  EXPECT_EQ(call(a, "count").value(), 1);
  EXPECT_EQ(call(a, "count").value(), 2);
  EXPECT_EQ(call(b, "count").value(), 1);
}

TEST_F(MultiWindowTest, ShowHideCloseAndDestroy) {
  const QString id = create("w");
  QWidget* window = host_->find(id)->window();
  ASSERT_TRUE(main_->show(id));
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(main_->hide(id));
  EXPECT_FALSE(window->isVisible());

  ASSERT_TRUE(main_->destroy(id));
  EXPECT_EQ(host_->find(id), nullptr);
  EXPECT_EQ(call(id, "echo").error().code, "WINDOW_NOT_FOUND");
  const common::Expected<void> shown = main_->show(id);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().code, "WINDOW_NOT_FOUND");
  const common::Expected<void> destroyed = main_->destroy(main_->windowId());
  ASSERT_FALSE(destroyed);
  EXPECT_EQ(destroyed.error().code, "WINDOW_NOT_OWNED");

  const QString closing = create("c", false);
  ASSERT_TRUE(main_->close(closing));
  EXPECT_TRUE(waitFor([&] { return host_->find(closing) == nullptr; }));

  // A window may destroy itself from inside its own handler; its reply still arrives.
  const QString self = create("s");
  EXPECT_EQ(call(self, "destroySelf").value(), true);
  EXPECT_EQ(host_->find(self), nullptr);
}

TEST_F(MultiWindowTest, ACallSentWhileItsWindowIsDestroyedIsStillDelivered) {
  const QString sender = create("s");
  EXPECT_EQ(call(sender, "callWhenGone", Json{{"target", main_->windowId().toStdString()}}).value(), true);
  EXPECT_TRUE(waitFor([&] { return host_->find(sender) == nullptr; }));
  EXPECT_EQ(call(main_->windowId(), "count").value(), 2) << "the closed window's call arrived first";
}

TEST_F(MultiWindowTest, CallPendingWhenTargetGoesAwayFailsWithNoReply) {
  const QString id = create("x");
  std::optional<MethodResult> result;
  // The call is queued; the window is destroyed before it is delivered.
  main_->invokeMethod(id, "echo", 1, [&](const MethodResult& r) { result = r; });
  ASSERT_TRUE(main_->destroy(id));
  ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
  EXPECT_EQ(result->error().code, "WINDOW_NOT_FOUND");
}

// A window closes while its coroutines wait on calls that are held unanswered (by another window,
// or by a plug-in on its own engine's channel). Each wait ends with its error on a later loop turn,
// every frame goes (LeakSanitizer sees none), and none reaches the gone window's state; an answer
// that comes after it changes nothing.
TEST_F(MultiWindowTest, AWindowThatClosesEndsEveryAwaitedCallWithoutReachingIt) {
  struct Case {
    const char* name;
    bool answerAfterClose;  // the held replies are then answered, else dropped
  };
  for (const Case& c : {Case{"answered after the close", true}, Case{"dropped after the close", false}}) {
    SCOPED_TRACE(c.name);
    std::vector<BinaryReply> pluginHeld;
    host_->setWindowCreatedCallback([&](Engine& engine) {
      engine.messenger().setMessageHandler("held", [&](const QByteArray&, BinaryReply reply) { pluginHeld.push_back(reply); });
    });
    const QString id = create("w");
    ASSERT_TRUE(call(id, "awaitHeld", Json{{"target", main_->windowId().toStdString()}, {"count", 3}}).isSuccess());
    ASSERT_TRUE(call(id, "awaitChannel", Json{{"channel", "held"}}).isSuccess());
    ASSERT_TRUE(waitFor([&] { return pluginHeld.size() == 1; }));
    const Json waiting = call(main_->windowId(), "awaits").value();
    ASSERT_EQ(waiting["live"], 7) << "three nested pairs and one channel wait";
    ASSERT_EQ(waiting["endings"], Json::array());

    ASSERT_TRUE(main_->destroy(id));
    ASSERT_TRUE(waitFor([&] { return host_->find(id) == nullptr; }));
    ASSERT_TRUE(call(main_->windowId(), "releaseHeld", c.answerAfterClose).isSuccess());
    for (const BinaryReply& reply : std::exchange(pluginHeld, {}))
      if (c.answerAfterClose) reply(QByteArray("\x00", 1));

    Json ended;
    EXPECT_TRUE(waitFor([&] {
      ended = call(main_->windowId(), "awaits").value();
      return ended["live"] == 0;
    })) << "frames left: " << ended.dump();
    const Json closed = {{"kind", "error"}, {"code", "WINDOW_CLOSED"}, {"details", nullptr}};
    const Json gone = {{"kind", "error"}, {"code", "ENGINE_GONE"}, {"details", nullptr}};
    std::multiset<std::string> endings;
    for (const Json& e : ended["endings"]) endings.insert(e.dump());
    EXPECT_EQ(endings, (std::multiset<std::string>{closed.dump(), closed.dump(), closed.dump(), gone.dump()}));
    ASSERT_TRUE(call(main_->windowId(), "resetAwaits").isSuccess());
  }
}

TEST_F(MultiWindowTest, FailedStartLeavesNoWindowBehind) {
  const auto windowsBefore = QApplication::topLevelWidgets().size();
  const common::Expected<QString> refused = main_->createWindow("refuse", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "WINDOW_START_FAILED");
  EXPECT_TRUE(refused.error().message.contains("no instance")) << refused.error().message.toStdString();
  ASSERT_EQ(created_.size(), 1u);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore) << "the failed window's frame must be gone";
}

}  // namespace
}  // namespace platform

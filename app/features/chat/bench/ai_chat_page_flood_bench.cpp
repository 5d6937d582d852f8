// The chat page on the test display under a long reply, with a frame-gap watchdog on its loop: a
// 4 ms timer whose longest gap between two ticks is the longest time the window's loop was held.
// The real page, controller and gateway against a loopback provider on a thread of its own, in a
// 760x720 window alone and as the tab of a 1180x760 group window page beside other tabs. Cases:
// a flood to the reply's bound (4 Mi UTF-16 units), a steady 64 KB/s stream for 25 s, and the
// conversation that holds either reply opened again over a new controller and page (a restart).
// Counters: the longest gap of each iteration (min / median / max over the iterations).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "app/core/foundation/theme/theme_messages.h"
#include "app/features/chat/ai_chat_window_page.h"
#include "app/features/chat/ai_response_content.h"
#include "app/features/chat/bench/long_reply_streams.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/tool_group_window_page/tool_group_window_page.h"
#include "platform/plugins/window_manager/window_manager.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
namespace {

using common::Json;
using tolvane::test::LoopbackHttpServer;
using bench::markdownReply;
using bench::steadyStream;

enum class Shell { alone, group };
enum class Reply { flood, steady, floodRestored, steadyRestored };

// The longest time between two ticks of a 4 ms timer from start() on.
class GapWatchdog {
 public:
  GapWatchdog() {
    timer_.setTimerType(Qt::PreciseTimer);
    // BENCH_GAP_LOG=ms: each gap that long is printed with its monotonic end (for a profile).
    static const int logAbove = qEnvironmentVariableIntValue("BENCH_GAP_LOG");
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 gap = sinceTick_.restart();
      longest_ = std::max(longest_, gap);
      if (logAbove > 0 && gap >= logAbove)
        std::fprintf(stderr, "gap %lld ms ending at %.6f s\n", static_cast<long long>(gap), double(sinceTick_.msecsSinceReference()) / 1000.0);
    });
  }
  void start() {
    longest_ = 0;
    sinceTick_.start();
    timer_.start(4);
  }
  qint64 longestMs() const { return longest_; }
  QTimer& timer() { return timer_; }

 private:
  QTimer timer_;
  QElapsedTimer sinceTick_;
  qint64 longest_ = 0;
};

// The widgets of type T under `root`, not looking inside replies: the documents of a long reply
// hold hundreds of thousands of objects, and a search through them at every tick of the
// watchdog held the loop for 40 ms.
template <typename T>
QList<T*> widgetsOf(QWidget* root) {
  QList<T*> found;
  for (QObject* child : root->children()) {
    if (!child->isWidgetType()) continue;
    auto* widget = static_cast<QWidget*>(child);
    if (auto* match = qobject_cast<T*>(widget)) found << match;
    if (!qobject_cast<AiResponseContent*>(widget)) found += widgetsOf<T>(widget);
  }
  return found;
}

// One chat page over a real controller, in a window alone or as a group window's tab.
class ChatWindow : public testing::ChatFixture {
 public:
  ChatWindow(Shell shell, const QString& baseUrl) {
    catalog.catalog.providers = {testing::chatProvider("deepseek-local", baseUrl, {testing::chatModel("tiny")})};
    catalog.catalog.activeProviderId = "deepseek-local";
    start();
    window_ = std::make_unique<QWidget>();
    if (shell == Shell::alone) {
      window_->resize(760, 720);
      page_ = makePage(window_.get());
      page_->resize(760, 720);
    } else {
      window_->resize(1180, 760);
      manager_ = std::make_unique<platform::WindowManager>(window_.get());
      const ToolWindowGroup group =
          ToolWindowGroup::single("group-1", ToolTabRef::primary(DesktopWindowKind::aiChat), QRectF(0, 0, 1180, 760), "DP-1", false)
              .appendTab(ToolTabRef::primary(DesktopWindowKind::history))
              .appendTab(ToolTabRef::primary(DesktopWindowKind::annotationEditor));
      ToolGroupWindowPageDependencies d;
      d.windowManager = manager_.get();
      d.displays = [] { return QList<platform::Display>{{"DP-1", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1.0, true}}; };
      d.primaryDisplay = [] { return platform::Display{"DP-1", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1.0, true}; };
      d.invokeMain = [](DesktopWindowKind, MessageName, Json) -> QCoro::Task<Json> { co_return Json(); };
      d.afterNextFrame = [](std::function<void()> done) { QMetaObject::invokeMethod(qApp, std::move(done), Qt::QueuedConnection); };
      d.appearance = &appearance_;
      d.theme = &theme_;
      d.sessions = &sessions_;
      d.tabPages[DesktopWindowKind::aiChat] = [this](const ToolTabRef&, QWidget* parent) { return page_ = makePage(parent); };
      group_ = new ToolGroupWindowPage({"main", group, Json::object()}, std::move(d), window_.get());
      group_->resize(1180, 760);
      common::waitForTask(group_->activate("aiChat:default"));  // the tab appended last is in front
    }
  }
  ~ChatWindow() {
    if (controller) controller->stop();
  }
  void show() {
    window_->show();
    QApplication::processEvents();
  }
  AiChatWindowPage* page() const { return page_; }
  // Nothing of a reply waits to be drawn.
  bool drawn() const {
    const QList<AiResponseContent*> contents = widgetsOf<AiResponseContent>(window_.get());
    return std::none_of(contents.begin(), contents.end(),
                        [](const AiResponseContent* c) { return c->drawingPending() || c->highlightPending(); });
  }
  void closeDialogs() const {
    for (AppModalRoute* route : widgetsOf<AppModalRoute>(window_.get()))
      if (!route->isClosed()) route->close();
  }
  QWidget* window() const { return window_.get(); }

 private:
  AiChatWindowPage* makePage(QWidget* parent) {
    AiChatWindowPageDependencies d;
    d.controller = controller.get();
    d.approvals = &broker;
    return new AiChatWindowPage(std::move(d), parent);
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<platform::WindowManager> manager_;
  ToolWindowAppearanceController appearance_;
  SecondaryThemeUpdates theme_;
  ToolSessions sessions_;
  ToolGroupWindowPage* group_ = nullptr;
  AiChatWindowPage* page_ = nullptr;
};

// Runs the loop until `done` holds (checked on the watchdog's ticks), then a second more.
void runUntil(GapWatchdog& watchdog, const std::function<bool()>& done, int timeoutMs) {
  QEventLoop loop;
  QElapsedTimer settled;
  const auto check = QObject::connect(&watchdog.timer(), &QTimer::timeout, &loop, [&] {
    if (!settled.isValid() && done()) settled.start();
    if (settled.isValid() && settled.elapsed() >= 1000) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(check);
}

// Sends one question and runs until the reply ended and was drawn, closing a failure dialog.
// The page has been open a while, as when a user asks: its fonts are loaded (0.2 s after it is
// shown, while nothing waits).
AiChatState sendAndMeasure(ChatWindow& chat, GapWatchdog& watchdog) {
  QEventLoop settling;
  QTimer::singleShot(1500, &settling, &QEventLoop::quit);
  settling.exec();
  chat.type(QStringLiteral("请详细回答"));
  watchdog.start();
  auto sending = chat.controller->send();
  runUntil(watchdog, [&] {
    if (chat.controller->state().sending) return false;
    chat.closeDialogs();
    return chat.drawn();
  }, 120'000);
  return chat.controller->state();
}

// BENCH_ITERATIONS overrides the three iterations (one, under a profiler).
int benchIterations() { return qEnvironmentVariableIsSet("BENCH_ITERATIONS") ? qEnvironmentVariableIntValue("BENCH_ITERATIONS") : 3; }

void BM_LongReplyOnThePage(benchmark::State& bench) {
  const auto shell = Shell(bench.range(0));
  const auto reply = Reply(bench.range(1));
  const bool flood = reply == Reply::flood || reply == Reply::floodRestored;
  const QString steady = flood ? QString() : markdownReply(1'600'000);
  LoopbackHttpServer server({.threading = LoopbackHttpServer::Threading::own});
  std::vector<double> gaps;
  qsizetype units = 0;
  for (auto _ : bench) {
    GapWatchdog watchdog;
    server.enqueue(flood ? ai::testing::floodingStream() : steadyStream(steady));
    AiChatState ended;
    {
      ChatWindow first(shell, server.baseUrl());
      first.show();
      if (reply == Reply::flood || reply == Reply::steady) {
        ended = sendAndMeasure(first, watchdog);
        gaps.push_back(double(watchdog.longestMs()));
      } else {
        bench.PauseTiming();
        ended = sendAndMeasure(first, watchdog);
        bench.ResumeTiming();
      }
    }
    units = ended.activeConversation().messages.back().content.size();
    if (reply == Reply::floodRestored || reply == Reply::steadyRestored) {
      // The conversation opened again: a new controller and page over the stored state.
      ChatWindow second(shell, server.baseUrl());
      second.controller->replaceState(ended);
      watchdog.start();
      second.show();
      runUntil(watchdog, [&] { return second.drawn(); }, 120'000);
      gaps.push_back(double(watchdog.longestMs()));
    }
  }
  std::sort(gaps.begin(), gaps.end());
  bench.counters["gap_min_ms"] = gaps.front();
  bench.counters["gap_median_ms"] = gaps[gaps.size() / 2];
  bench.counters["gap_max_ms"] = gaps.back();
  bench.counters["reply_units"] = double(units);
}
BENCHMARK(BM_LongReplyOnThePage)
    ->ArgNames({"group", "reply"})
    ->ArgsProduct({{int(Shell::alone), int(Shell::group)},
                   {int(Reply::flood), int(Reply::steady), int(Reply::floodRestored), int(Reply::steadyRestored)}})
    ->Iterations(benchIterations())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

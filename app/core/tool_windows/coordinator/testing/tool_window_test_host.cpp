#include "app/core/tool_windows/coordinator/testing/tool_window_test_host.h"

#include <QGuiApplication>
#include <QScreen>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <optional>

#include "app/core/tool_windows/coordinator/tool_window_coordinator_messages.h"
#include "platform/plugins/screen_info/screen_info.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app::testing {

using common::Json;

ToolWindowTestHost::ToolWindowTestHost(QString modulePath, ToolWindowCoordinatorTimings timings, Prepare prepare)
    : modulePath_(std::move(modulePath)), timings_(std::move(timings)), prepare_(std::move(prepare)) {
  pictures_ = folder_.filePath(QStringLiteral("Pictures"));
  build();
}

ToolWindowTestHost::~ToolWindowTestHost() { tearDown(); }

void ToolWindowTestHost::tearDown() {
  // Saves still under way would outlive the preferences they write to.
  waitFor([this] { return !coordinator_ || !coordinator_->savingGroups(); });
  coordinator_.reset();
  engine_.reset();
  host_.reset();
  prefs_.reset();
  store_.reset();
}

void ToolWindowTestHost::build() {
  project_.appModulePath = modulePath_;
  host_ = std::make_unique<platform::MultiWindowHost>(project_);
  // Group windows get the window manager and the screens, as the host gives them.
  host_->setWindowCreatedCallback([](platform::Engine& engine) {
    engine.registrar().add(std::make_unique<platform::WindowManager>(engine.registrar().view()));
    engine.registrar().add(std::make_unique<platform::ScreenInfo>());
  });
  engine_ = std::make_unique<platform::Engine>(project_);
  main_ = host_->attach(*engine_);
  if (const common::Expected<void> started = engine_->run(); !started)
    qFatal("the main test engine did not start: %s", qPrintable(started.error().message));
  store_ = std::make_unique<platform::PreferenceStore>(folder_.filePath(QStringLiteral("preferences.json")));
  prefs_ = std::make_unique<Prefs>([store = store_.get()] { return store; });

  ToolWindowCoordinatorDependencies d;
  d.windows = main_;
  d.prefs = prefs_.get();
  d.primaryDisplay = [] { return platform::Display{QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), kWorkArea, 1.0, true}; };
  d.savePng = [pictures = pictures_](const QByteArray& png, const QString& name) {
    QDir().mkpath(pictures);
    const QString path = QDir(pictures).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) throw std::runtime_error("cannot write " + path.toStdString());
    return path;
  };
  d.timings = timings_;
  coordinator_ = std::make_unique<ToolWindowCoordinator>(std::move(d));
  // The test display as the host's capture topology: one monitor over the whole virtual desktop.
  addCaptureDisplayTopologyMessage(coordinator_->messages(), []() -> QCoro::Task<common::Json> {
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const common::Json bounds = {{"left", desktop.left()}, {"top", desktop.top()}, {"width", desktop.width()}, {"height", desktop.height()}};
    co_return common::Json{{"virtualBounds", bounds},
                           {"displays", common::Json::array({{{"id", "DP-1"}, {"bounds", bounds}, {"workArea", bounds}, {"dpiX", 96}, {"dpiY", 96}}})}};
  });
  if (prepare_) prepare_(*coordinator_);
}

void ToolWindowTestHost::restart() {
  tearDown();
  build();
}

bool ToolWindowTestHost::waitFor(const std::function<bool()>& done, int limitMs) {
  QDeadlineTimer deadline(limitMs);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

platform::MethodResult ToolWindowTestHost::call(const QString& window, const QString& method, const Json& arguments) {
  std::optional<platform::MethodResult> result;
  main_->invokeMethod(window, method, arguments, [&](const platform::MethodResult& r) { result = r; });
  waitFor([&] { return result.has_value(); });
  return result.value_or(platform::MethodResult::error(QStringLiteral("NO_REPLY")));
}

Json ToolWindowTestHost::log(const QString& window) {
  const platform::MethodResult result = call(window, QStringLiteral("test.log"));
  return result.isSuccess() ? result.value() : Json::array();
}

Json ToolWindowTestHost::received(const QString& window, const QString& method) {
  Json matching = Json::array();
  for (const Json& entry : log(window)) {
    if (entry.value("method", std::string()) == method.toStdString()) matching.push_back(entry);
  }
  return matching;
}

}  // namespace app::testing

// tolvane_app: one running copy per user and instance kind; the hidden main window hosts the
// app module and lives until the app destroys it.
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "host/cpu_guard.h"
#include "host/host_plugins.h"
#include "host/host_window.h"
#include "host/quit_signals.h"
#include "host/on_demand_inference.h"
#include "host/window_state_trace.h"
#include "platform/engine/app_module_loader.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_project.h"
#include "platform/plugins/multi_window/multi_window_host.h"
#include "common/private_temp.h"
#include "platform/system/single_instance.h"

namespace {

// How long the end of the program waits for inference jobs still running.
constexpr std::chrono::milliseconds kExitJobWait{5000};
// The inference runtimes are opened this long after the start unless a call came first.
constexpr std::chrono::milliseconds kInferencePreloadDelay{5000};

bool isTestInstance() {
  // Set when the value starts with "1" and is shorter than eight characters.
  const QByteArray value = qgetenv("TOLVANE_TEST_INSTANCE");
  return !value.isEmpty() && value.size() < 8 && value.front() == '1';
}

// Buffers from this size up are mapped on their own and go back to the system when freed. A fixed
// threshold turns off glibc's own, which rises to 32 MB after the first large free: desktop-sized
// images then land in the threads' arenas, whose freed tops malloc_trim never gives back. The
// buffers a capture touches on every frame or every capture are reused instead (the grab, the
// surface's backing store, the layers of a mark being drawn), so a higher threshold buys no speed.
constexpr int kOwnMappingBytes = 1 << 20;

}  // namespace

int main(int argc, char** argv) {
  ::mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    // Invalid UTF-8 reaches the app as an empty string at its position.
    const QByteArray raw(argv[i]);
    const QString decoded = QString::fromUtf8(raw);
    arguments.push_back(decoded.toUtf8() == raw ? raw.toStdString() : std::string());
  }

  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  const QString instanceName = QLatin1String(isTestInstance() ? platform::system::kTestInstanceName
                                                              : platform::system::kNormalInstanceName);
  platform::system::SingleInstance instance(instanceName);
  const common::Expected<platform::system::SingleInstance::Acquire> acquired = instance.acquire();
  if (!acquired) {
    std::fprintf(stderr, "tolvane_app: %s\n", qPrintable(acquired.error().message));
    return 1;
  }
  switch (*acquired) {
    case platform::system::SingleInstance::Acquire::HeldElsewhere:
      for (const std::string& argument : arguments) {
        if (argument == "--background") {
          return 0;
        }
      }
      if (const auto sent = platform::system::SingleInstance::sendMessage(
              instanceName, QLatin1String(platform::system::kShowSettingsMessage));
          !sent) {
        std::fprintf(stderr, "tolvane_app: another copy is running but could not be reached: %s\n",
                     qPrintable(sent.error().message));
        return 1;
      }
      return 0;
    case platform::system::SingleInstance::Acquire::Primary:
      break;
  }
  platform::EngineProject project = platform::EngineProject::fromDataFolder(QStringLiteral("data"));
  // What a killed run left behind; nothing of this run exists yet.
  common::removeCaptureTempFiles();
  host::QuitSignals quitSignals;

  // The guard is taken beside the start (moving into a cgroup or a transient scope takes tens of
  // milliseconds) and settled before the app starts, so every child the app starts inherits it.
  std::future<void> guarded = std::async(std::launch::async, [] {
    if (!host::ensureCpuGuardJob().capApplied) {
      std::fputs("Orlisk CPU hard cap unavailable; local inference is blocked.\n", stderr);
    }
  });

  platform::MultiWindowHost windows(project);
  windows.setWindowCreatedCallback(&host::onSubWindowCreated);
  project.entryPointArguments = arguments;

  // The runtimes behind "app.inference" come from their own module on first use, not before the tray.
  auto inference = std::make_unique<host::OnDemandInference>(
      QCoreApplication::applicationDirPath() + QStringLiteral("/data/inference_host.so"), &host::isCpuGuardInForce,
      QThread::idealThreadCount());
  host::OnDemandInference* inferenceHost = inference.get();
  auto window = std::make_unique<host::HostWindow>(project, &windows, std::move(inference));
  window->setStartHidden(true);
  window->setBeforeAppStart([&guarded] { guarded.wait(); });
  if (const common::Expected<void> created = window->create(QStringLiteral("tolvane_app"), QPoint(10, 10), QSize(1280, 720));
      !created) {
    std::fprintf(stderr, "tolvane_app: main window: %s\n", qPrintable(created.error().message));
    return 1;
  }
  // The app module and its many libraries load while the tray icon is embedded and painted: its
  // start waits for that paint anyway, and the icon does not share the cores with the loading.
  platform::AppModuleLoader::preload(project.resolvedAppModulePath());
  host::WindowStateTrace::attach(window.get());
  QObject::connect(&instance, &platform::system::SingleInstance::messageReceived, window.get(),
                   [&window](const QString& message) {
                     if (message == QLatin1String(platform::system::kShowSettingsMessage)) {
                       window->showSettingsRequested();
                     }
                   });
  if (const common::Expected<void> listening = instance.listen(); !listening) {
    std::fprintf(stderr, "tolvane_app: later starts cannot reach this one: %s\n", qPrintable(listening.error().message));
  }
  bool appFailed = false;
  QObject::connect(window.get(), &host::HostWindow::appStartFailed, window.get(), [&appFailed](const QString& message) {
    std::fprintf(stderr, "tolvane_app: main window: %s\n", qPrintable(message));
    appFailed = true;
    QCoreApplication::exit(1);
  });
  // Opened once the start is over, so that the first translation does not wait for it either.
  QTimer::singleShot(kInferencePreloadDelay, inferenceHost, [inferenceHost] { inferenceHost->preload(); });
  window->setQuitOnDestroy(true);
  // The loop's own exit value is not the program's: a normal end is always 0.
  application.exec();
  if (appFailed) {
    instance.release();
    return 1;
  }
  instance.release();
  // The window's teardown answered every pending inference call; a job still inside ONNX Runtime
  // must finish before the runtime shuts down with the process. One that does not end in time is
  // left behind: the process ends without the static teardown it could run into.
  const std::size_t jobsLeft = inferenceHost->waitForJobs(kExitJobWait) ? 0 : inferenceHost->jobsUnderWay();
  window.reset();
  // The engines are gone with their writers: the capture files go with this run.
  common::removeCaptureTempFiles();
  if (jobsLeft > 0) {
    std::fprintf(stderr,
                 "tolvane_app: %zu inference job(s) still running %lld ms after the window closed; "
                 "exiting without them\n",
                 jobsLeft, static_cast<long long>(kExitJobWait.count()));
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}

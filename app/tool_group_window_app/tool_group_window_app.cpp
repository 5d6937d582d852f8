#include "app/tool_group_window_app/tool_group_window_app.h"

#include <QApplication>
#include <QEvent>

#include "app/core/capture/screen_capture_service.h"
#include "app/core/tool_windows/tool_window_call.h"
#include "app/shared/theme/secondary_theme_builder.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/view_environment.h"
#include "app/tool_group_window_page/tool_group_window_page.h"
#include "platform/engine/engine.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/screen_info/screen_info.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {

using common::Json;

namespace {

// Tool-group windows show no tooltips. Every engine shares the process's event loop, so the
// filter takes only the tooltips of widgets in this engine's window.
class NoTooltips : public QObject {
 public:
  explicit NoTooltips(QWidget* window) : QObject(window), window_(window) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    return static_cast<QWidget*>(watched)->window() == window_;
  }

 private:
  QWidget* window_;
};

}  // namespace

ToolGroupWindowApp::ToolGroupWindowApp(platform::Engine& engine, ToolWindowGroupLaunchArgs launch)
    : engine_(engine),
      windows_(engine.registrar().get<platform::MultiWindow>()),
      launch_(std::move(launch)),
      invokeMain_([this](DesktopWindowKind kind, QString method, Json payload) { return sendToMain(kind, method, std::move(payload)); }),
      visualOcr_(visualOcrHub_, invokeMain_),
      agentTools_(invokeMain_, {translationHub_, captureHub_, colorHub_},
                  [this](AiAgentToolServices::TopologyReader read) { return grabDesktop(std::move(read)); }) {
  cancellation_.setHook([this] { return agentTools_.requestTaskCancel(visualOcr_.activeRequestId()); });
  platform::EngineView* view = engine_.view();
  auto* screens = engine_.registrar().get<platform::ScreenInfo>();

  ToolGroupWindowPageDependencies d;
  d.windows = windows_;
  d.windowManager = engine_.registrar().get<platform::WindowManager>();
  d.displays = [screens] { return screens ? screens->displays() : QList<platform::Display>{}; };
  d.primaryDisplay = [screens] { return screens ? screens->primaryDisplay() : platform::ScreenInfo().primaryDisplay(); };
  d.invokeMain = invokeMain_;
  d.visualOcr = &visualOcrHub_;
  d.visualTranslation = &translationHub_;
  d.visualCapture = &captureHub_;
  d.visualColor = &colorHub_;
  QPointer<platform::EngineView> viewGuard(view);
  d.afterNextFrame = [viewGuard](std::function<void()> done) {
    if (!viewGuard) return;
    viewGuard->addNextFrameCallback(std::move(done));
    viewGuard->forceRedraw();
  };
  d.appearance = &appearance_;
  d.theme = &theme_;
  d.sessions = &sessions_;

  page_ = new ToolGroupWindowPage(launch_, std::move(d));
  auto* feedback = new AppFeedbackHost(page_, AppFeedbackPlacement::toolWindow);
  auto* shell = new SecondaryThemeBuilder(launch_.payload, theme_, feedback);
  if (view) {
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setContent(shell);
    new NoTooltips(view->window());
  }
  ViewEnvironment* environment = shell->environment();
  const auto applyOpacity = [environment](const ToolWindowAppearance& appearance) {
    if (environment) environment->setToolWindowOpacity(appearance.effectiveOpacity());
  };
  applyOpacity(appearance_.value());
  QObject::connect(&appearance_, &ToolWindowAppearanceController::changed, shell, applyOpacity);
  page_->initializeWindowLifecycle();
}

QCoro::Task<Json> ToolGroupWindowApp::sendToMain(DesktopWindowKind kind, QString method, Json payload) {
  const ToolWindowMessage message = codec_.message(kind, method, std::move(payload));
  const QString mainWindow = launch_.mainWindowId;
  const platform::MethodResult result = co_await windows_->call(mainWindow, message.method, ToolWindowMessageCodec::encode(message));
  co_return replyValue(result, mainWindow, method);
}

QCoro::Task<QString> ToolGroupWindowApp::grabDesktop(AiAgentToolServices::TopologyReader readTopology) {
  if (!screens_) screens_ = std::make_unique<ScreenCaptureService>();
  const QString path = co_await screens_->captureFullScreen(std::move(readTopology));
  co_await screens_->desktopFileWritten(path);
  co_return path;
}

ToolGroupWindowApp::~ToolGroupWindowApp() {
  // The view goes after this instance; the page must not outlive the services it uses.
  if (platform::EngineView* view = engine_.view()) view->setContent(nullptr);
}

}  // namespace app

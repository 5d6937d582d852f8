// The translation page outside a tool-group window, in an engine of its own beside a main engine
// with the real coordinator: it wraps itself in its own window host, takes the transfer of its
// launch payload and hears the main window's status messages.
#include "app/features/translation/translation_window_page.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/core/tool_windows/coordinator/testing/tool_window_test_host.h"
#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_test_gateway.h"
#include "app/shared/widgets/tool_window/tool_window_host_scope.h"
#include "app/shared/widgets/view_environment.h"
#include "common/wait_for_task.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using app::testing::ScriptedMainWindow;
using app::testing::ToolWindowTestHost;

const platform::Display kPrimary{QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 1.0, true};

TEST(TranslationStandaloneWindowTest, WrapsItselfInAHostTakesTheLaunchTransferAndHearsStatusMessages) {
  ToolWindowTestHost mainEngine(QString::fromLocal8Bit(qgetenv("TOOL_GROUP_TEST_MODULE")));
  waitForTask(mainEngine.coordinator().initialize());
  const common::Expected<QString> created = mainEngine.host().createWindow(QString(), true);
  ASSERT_TRUE(created) << created.error().message.toStdString();
  platform::MultiWindow* windows = mainEngine.host().find(*created);
  platform::WindowManager manager(windows->window());
  ToolWindowAppearanceController appearance;

  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  Prefs prefs{[&store] { return &store; }};
  ScriptedMainWindow main;
  main.installDefaults();
  TranslationGateway gateway{main.call(), nullptr};
  TranslationControllerDependencies c;
  c.gateway = &gateway;
  c.prefs = &prefs;
  TranslationController controller(std::move(c));
  waitForTask(controller.initialized());

  TranslationWindowPageDependencies d;
  d.controller = &controller;
  d.send = [](QString, MessageName, QString, Json) -> QCoro::Task<Json> { co_return Json::object(); };
  const Json transfer = {{"transferId", "t-1"}, {"target", "translation"}, {"text", "你好，世界"}, {"sourceLabel", "剪贴板"}};
  d.standalone = TranslationStandaloneWindow{
      DesktopWindowLaunchArgs{DesktopWindowKind::translation, mainEngine.mainWindow().windowId(), {{"transfer", transfer}}},
      ToolWindowHostDependencies{windows, &manager, &mainEngine.prefs(), [] { return QList<platform::Display>{kPrimary}; },
                                 &appearance, [](const Json&) {}}};
  QWidget window;
  new ViewEnvironment(&window, AppThemeResolver::resolve(AppDarkPalette::blue, AppThemeMode::dark, PlatformBrightness::dark,
                                                        std::nullopt));
  TranslationWindowPage& page = *new TranslationWindowPage(std::move(d), &window);

  ASSERT_NE(page.standaloneHost(), nullptr);
  EXPECT_EQ(ToolWindowHostScope::maybeOf(&page), page.standaloneHost()) << "the page's controls reach its own host";
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return controller.state().editedSourceText == "你好，世界"; }))
      << "the launch payload's transfer is taken after the first frame";
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] { return page.standaloneHost()->phase() == ToolWindowPhase::idle; }));

  const auto toPage = [&](const char* method, Json payload) {
    return mainEngine.call(*created, method,
                           {{"protocolVersion", 1}, {"requestId", "1"}, {"kind", "translation"}, {"method", method},
                            {"payload", std::move(payload)}});
  };
  ASSERT_TRUE(toPage("translation.statusChanged",
                     {{"modelId", "translation/hy-mt2-7b-q4"}, {"downloadState", "failed"}, {"errorCode", "disk"}})
                  .isSuccess());
  EXPECT_TRUE(ToolWindowTestHost::waitFor([&] {
    const auto found = controller.state().modelStates.find("translation/hy-mt2-7b-q4");
    return found != controller.state().modelStates.end() && found->second.downloadState == "failed";
  })) << "a status change of the main window reaches the controller";
}

}  // namespace
}  // namespace app

#include "platform/plugins/standard_plugins.h"

#include "platform/engine/engine.h"
#include "platform/plugins/clipboard/clipboard.h"
#include "platform/plugins/file_selector/file_selector.h"
#include "platform/plugins/path_provider/path_provider.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/screen_info/screen_info.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/plugins/window_manager/window_manager.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace platform {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "standard_plugins_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt tears down its own globals at exit.
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

template <class T>
T awaitResult(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return future.result();
}

TEST(StandardPlugins, EachEngineGetsItsOwnPluginsOverOnePreferenceFile) {
  app();
  QTemporaryDir dataHome;
  qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
  Engine first{EngineProject{}};
  Engine second{EngineProject{}};
  registerStandardPlugins(first.registrar());
  registerStandardPlugins(second.registrar());

  PluginRegistrar& r = first.registrar();
  EXPECT_NE(r.get<WindowManager>(), nullptr);
  EXPECT_NE(r.get<ScreenInfo>(), nullptr);
  EXPECT_NE(r.get<Clipboard>(), nullptr);
  EXPECT_NE(r.get<FileSelector>(), nullptr);
  EXPECT_NE(r.get<UrlLauncher>(), nullptr);
  EXPECT_NE(r.get<PathProvider>(), nullptr);
  EXPECT_NE(r.get<SecureStorage>(), nullptr);
  EXPECT_EQ(r.get<WindowManager>()->window(), first.view()->window());

  PreferenceStore* a = first.registrar().get<PreferenceStore>();
  PreferenceStore* b = second.registrar().get<PreferenceStore>();
  ASSERT_NE(a, b);
  EXPECT_EQ(a->filePath(), dataHome.path() + "/tolvane/preferences.json");
  EXPECT_EQ(a->filePath(), b->filePath());

  ASSERT_TRUE(awaitResult(a->setString("history.rootPath", "/data/h")));
  ASSERT_TRUE(awaitResult(b->setBool("settings.autostart", true)));
  EXPECT_FALSE(b->containsKey("history.rootPath"));
  ASSERT_TRUE(b->reload());
  EXPECT_EQ(b->getString("history.rootPath"), QString("/data/h"));
  EXPECT_EQ(b->getBool("settings.autostart"), true);
  qunsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace platform

#include "app/core/capture/dock_workspace_controller.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/core/capture/dock_catalog.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::waitForTask;

QStringList orderOf(const char* ids) { return QString::fromUtf8(ids).split(' ', Qt::SkipEmptyParts); }

QStringList names(const DockWorkspaceState& state) {
  QStringList out;
  for (const DockWorkspace& w : state.workspaces) out.append(w.name);
  return out;
}

const QString kDefault = QStringLiteral("默认工作区");
const QString kAnnotate = QStringLiteral("标注工作区");
const QString kProcess = QStringLiteral("处理工作区");

class DockWorkspaceControllerTest : public ::testing::Test {
 protected:
  void storeWorkspaces(const char* json) { ASSERT_TRUE(waitForTask(prefs.setString("capture.dockWorkspaces", json))); }
  // A controller as the engine starts it, its stored workspaces read.
  DockWorkspaceController& start() {
    controller = std::make_unique<DockWorkspaceController>(prefs);
    EXPECT_TRUE(controller->state().loading);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->state().loading; }, 3000));
    return *controller;
  }
  // The stored array as another engine would read it from the file.
  QList<DockWorkspace> storedOnDisk() {
    platform::PreferenceStore reader(dir.filePath("preferences.json"));
    return DockPresets::decodeList(reader.getString("capture.dockWorkspaces").value_or(QString()));
  }

  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  std::unique_ptr<DockWorkspaceController> controller;
};

TEST_F(DockWorkspaceControllerTest, LoadRepairsStoredWorkspacesAndSkipsMalformedOnes) {
  storeWorkspaces(R"([
    {"name":"Mine","order":["sticky","rect","text"]},
    {"name":"默认工作区","order":["copy","ocr","ocr","lasso","divider","text","sticky"],"saveHistory":true},
    {"name":3,"order":["pen"]},
    {"name":"Compact","order":["pen"],"compactMode":true},
    {"name":"  "}, 17
  ])");
  ASSERT_TRUE(waitForTask(prefs.setBool("settings.saveHistory", false)));
  const DockWorkspaceState& s = start().state();
  EXPECT_EQ(names(s), (QStringList{kDefault, kAnnotate, kProcess, "Mine", "Compact"}));
  EXPECT_EQ(s.workspaces[0].order, orderOf("ocr divider text sticky"));
  EXPECT_FALSE(s.workspaces[0].saveHistory);  // follows the global setting
  EXPECT_EQ(s.workspaces[3].order, orderOf("rect text sticky"));
  EXPECT_EQ(s.workspaces[4].order.size(), 14);
  EXPECT_EQ(s.workspaces[4].order.front(), "pen");
  EXPECT_EQ(s.workspaces[4].order.mid(1, 2), orderOf("rect ellipse"));
  EXPECT_EQ(s.activeName, kDefault);
  EXPECT_EQ(s.preset, "balanced");
}

TEST_F(DockWorkspaceControllerTest, UnreadableStoreLeavesTheBuiltIns) {
  for (const char* stored : {"", "not json", R"({"name":"Mine"})", "[1, null]"}) {
    storeWorkspaces(stored);
    const DockWorkspaceState& s = start().state();
    EXPECT_EQ(s.workspaces, DockPresets::builtIns()) << stored;
  }
}

TEST_F(DockWorkspaceControllerTest, PresetsAndTapEdits) {
  DockWorkspaceController& c = start();
  c.selectPreset("balanced");
  EXPECT_EQ(c.state().active().order.size(), 12);
  c.removeVisible("ocr");
  EXPECT_EQ(c.state().active().order.size(), 11);
  EXPECT_EQ(c.state().preset, "custom");
  c.addToFront("ai");
  EXPECT_EQ(c.state().active().order.size(), 11);
  EXPECT_EQ(c.state().active().order.front(), "ai");
  EXPECT_FALSE(c.state().active().order.contains("translate"));

  c.selectPreset("process");
  EXPECT_EQ(c.state().activeName, kProcess);
  EXPECT_EQ(c.state().preset, "process");
  const DockWorkspaceState before = c.state();
  c.selectPreset("bogus");
  c.insertBefore("pen", "not-in-dock");
  c.insertBefore("lasso", "ocr");
  EXPECT_EQ(c.state().workspaces, before.workspaces);
  EXPECT_EQ(c.state().preset, "process");

  c.insertBefore("pen", "translate");  // a card dropped in front of a dock item
  EXPECT_EQ(c.state().active().order.mid(0, 3), orderOf("ocr pen translate"));
  c.insertBefore("ocr", "rect");  // a dock item moved to the right
  EXPECT_EQ(c.state().active().order, orderOf("pen translate ai edit color ocr rect arrow text sticky"));
  c.insertBefore("divider", "ocr");  // the divider card, dropped twice
  c.insertBefore("divider", "ocr");
  EXPECT_EQ(c.state().active().order.mid(5, 3), orderOf("divider-1 divider-2 ocr"));
}

TEST_F(DockWorkspaceControllerTest, TheLastEntryStays) {
  storeWorkspaces(R"([{"name":"默认工作区","order":["pen","text"]}])");
  DockWorkspaceController& c = start();
  c.removeVisible("pen");
  EXPECT_EQ(c.state().active().order, QStringList{"text"});
  c.removeVisible("text");
  EXPECT_EQ(c.state().active().order, QStringList{"text"});
}

TEST_F(DockWorkspaceControllerTest, Dividers) {
  storeWorkspaces(R"([{"name":"默认工作区","order":["rect","divider","pen"]}])");
  DockWorkspaceController& c = start();
  c.insertBefore("divider", "rect");  // the plain divider is in the dock: it moves
  EXPECT_EQ(c.state().active().order, orderOf("divider rect pen"));
  c.insertBefore("divider-1", "pen");  // the card: a new divider
  c.insertBefore("divider-9", "pen");
  EXPECT_EQ(c.state().active().order, orderOf("divider rect divider-1 divider-2 pen"));
  c.insertBefore("divider-1", "divider");
  EXPECT_EQ(c.state().active().order, orderOf("divider-1 divider rect divider-2 pen"));
  c.addToFront("divider-2");
  EXPECT_EQ(c.state().active().order.front(), "divider-3");
}

TEST_F(DockWorkspaceControllerTest, CompactMode) {
  DockWorkspaceController& c = start();
  c.addToFront("divider");
  c.setPreference("compact", true);
  const QStringList expanded = c.state().active().order;
  EXPECT_EQ(expanded.size(), 15);  // every tool item and the divider
  c.removeVisible("pen");  // a tool item cannot leave a compact dock: it goes to the end
  EXPECT_EQ(c.state().active().order.back(), "pen");
  c.removeVisible("divider-1");
  EXPECT_FALSE(c.state().active().order.contains("divider-1"));
  c.setPreference("compact", false);
  EXPECT_EQ(c.state().active().order.size(), 11);
  EXPECT_FALSE(c.state().active().compactMode);
}

TEST_F(DockWorkspaceControllerTest, PreferencesAndTheHistorySetting) {
  DockWorkspaceController& c = start();
  c.setPreference("labels", false);
  c.setPreference("keys", false);
  c.setPreference("history", false);
  c.setPreference("volume", true);
  const DockWorkspace w = c.state().active();
  EXPECT_FALSE(w.showLabels);
  EXPECT_FALSE(w.showKeys);
  EXPECT_FALSE(w.saveHistory);
  EXPECT_EQ(c.state().preset, "custom");
  // Writes run one after another: once a later one is done, the history write has reached the file.
  ASSERT_TRUE(waitForTask(prefs.setBool("test.flushed", true)));
  platform::PreferenceStore reader(dir.filePath("preferences.json"));
  EXPECT_EQ(reader.getBool("settings.saveHistory"), false);
  EXPECT_FALSE(store.getString("capture.dockWorkspaces"));  // preferences alone are not stored

  bool written = true;
  DockWorkspaceController hooked(prefs, [&](bool v) { written = v; });
  hooked.setPreference("history", false);
  EXPECT_FALSE(written);
}

TEST_F(DockWorkspaceControllerTest, ConfiguringFlag) {
  DockWorkspaceController& c = start();
  c.toggleConfiguring();
  EXPECT_TRUE(c.state().configuring);
  c.closeConfiguring();
  c.closeConfiguring();
  EXPECT_FALSE(c.state().configuring);
}

TEST_F(DockWorkspaceControllerTest, SaveAsAndDeleteSurviveARestart) {
  DockWorkspaceController& c = start();
  EXPECT_FALSE(waitForTask(c.saveAs("   ")));
  EXPECT_EQ(c.state().workspaces, DockPresets::builtIns());
  EXPECT_FALSE(waitForTask(c.deleteActive()));

  c.selectPreset("process");
  c.setPreference("keys", false);
  EXPECT_TRUE(waitForTask(c.saveAs("  Work  ")));
  EXPECT_EQ(c.state().activeName, "Work");
  EXPECT_EQ(c.state().preset, "custom");

  c.selectPreset("annotate");
  EXPECT_TRUE(waitForTask(c.deleteActive()));
  EXPECT_EQ(c.state().activeName, kDefault);
  EXPECT_EQ(c.state().preset, "balanced");
  EXPECT_FALSE(names(c.state()).contains(kAnnotate));
  QList<DockWorkspace> onDisk = storedOnDisk();
  EXPECT_EQ(onDisk, c.state().workspaces);

  const DockWorkspaceState& restarted = start().state();
  EXPECT_EQ(names(restarted), (QStringList{kDefault, kAnnotate, kProcess, "Work"}));
  EXPECT_FALSE(restarted.workspaces[3].showKeys);
  EXPECT_EQ(restarted.workspaces[3].order, DockPresets::find("process")->order);
  controller->selectPreset("annotate");
  EXPECT_EQ(controller->state().active().order, DockPresets::find("annotate")->order);
}

}  // namespace
}  // namespace app

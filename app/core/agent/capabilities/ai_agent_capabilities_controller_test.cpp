// The agent's capability switches on a real preference file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/agent/capabilities/ai_agent_capabilities_controller.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::waitForTask;

struct Stores {
  QString path() const { return dir.filePath("preferences.json"); }
  void breakWrites() {
    QFile::remove(path());
    QDir().mkpath(path() + "/x");
  }
  void store(const QString& key, const QString& value) { waitForTask(prefs.setStringChecked(key, value)); }

  QTemporaryDir dir;
  platform::PreferenceStore preferenceStore{dir.filePath("preferences.json")};
  Prefs prefs{[this] { return &preferenceStore; }};
};

class AgentCapabilitiesTest : public ::testing::Test {
 protected:
  AiAgentCapabilitiesController& loaded() {
    controller = std::make_unique<AiAgentCapabilitiesController>(AiAgentCapabilityPreferences(stores.prefs));
    controller->start();
    QTest::qWaitFor([&] { return !controller->state().loading; }, 5000);
    return *controller;
  }
  common::Json stored() {
    return common::parseJson(waitForTask(stores.prefs.getString(AiAgentCapabilityPreferences::kKey)).value_or("{}").toStdString())
        .value_or(nullptr);
  }

  Stores stores;
  std::unique_ptr<AiAgentCapabilitiesController> controller;
};

TEST_F(AgentCapabilitiesTest, DefaultsGroupsAndRoundTrip) {
  AiAgentCapabilitiesController& c = loaded();
  using G = AiAgentCapabilityGroup;
  EXPECT_TRUE(c.state().isGroupEnabled(G::fileOperations));
  EXPECT_TRUE(c.state().isGroupEnabled(G::contentProcessing));
  EXPECT_FALSE(c.state().isGroupEnabled(G::browserAutomation));
  EXPECT_FALSE(c.state().isGroupEnabled(G::computerOperation));
  EXPECT_FALSE(c.state().isGroupEnabled(G::scriptOperation));

  auto off = c.setGroupEnabled(G::contentProcessing, false);
  EXPECT_FALSE(c.state().isGroupEnabled(G::contentProcessing));  // at once
  EXPECT_TRUE(c.state().saving);
  auto on = c.setGroupEnabled(G::scriptOperation, true);  // while the first still writes
  waitForTask(std::move(off));
  waitForTask(std::move(on));
  EXPECT_FALSE(c.state().saving);
  const common::Json written = stored();
  for (const char* name : {"ocr", "translation", "annotation", "color", "history", "batch", "documents"})
    EXPECT_EQ(written.at(name), false) << name;
  EXPECT_EQ(written.at("shell"), true);
  // The agent reads the switch itself at its next call, also from another engine's store.
  platform::PreferenceStore otherEngine(stores.path());
  Prefs otherPrefs([&otherEngine] { return &otherEngine; });
  AiAgentCapabilityPreferences agent(otherPrefs);
  EXPECT_TRUE(waitForTask(agent.isEnabled(AiAgentCapability::shell)));
  waitForTask(c.setGroupEnabled(G::scriptOperation, false));
  EXPECT_FALSE(waitForTask(agent.isEnabled(AiAgentCapability::shell)));
  waitForTask(c.setGroupEnabled(G::scriptOperation, true));
  EXPECT_FALSE(loaded().state().isGroupEnabled(G::contentProcessing));
  EXPECT_TRUE(controller->state().isGroupEnabled(G::scriptOperation));
}

TEST_F(AgentCapabilitiesTest, AMixedGroupShowsOffAndSwitchesOnWhole) {
  stores.store(AiAgentCapabilityPreferences::kKey, R"({"screenshot":false,"windows":true})");
  AiAgentCapabilitiesController& c = loaded();
  EXPECT_FALSE(c.state().isGroupEnabled(AiAgentCapabilityGroup::computerOperation));
  waitForTask(c.setGroupEnabled(AiAgentCapabilityGroup::computerOperation, true));
  EXPECT_EQ(stored().at("screenshot"), true);
  EXPECT_EQ(stored().at("windows"), true);
}

TEST_F(AgentCapabilitiesTest, AFailedWriteGoesBackAndADamagedStoreIsKept) {
  AiAgentCapabilitiesController& c = loaded();
  stores.breakWrites();
  EXPECT_ANY_THROW(waitForTask(c.setGroupEnabled(AiAgentCapabilityGroup::browserAutomation, true)));
  EXPECT_FALSE(c.state().isGroupEnabled(AiAgentCapabilityGroup::browserAutomation));
  EXPECT_FALSE(c.state().saving);

  Stores damaged;
  damaged.store(AiAgentCapabilityPreferences::kKey, "{not json");
  AiAgentCapabilitiesController reader{AiAgentCapabilityPreferences(damaged.prefs)};
  reader.start();
  QTest::qWaitFor([&] { return !reader.state().loading; }, 5000);
  EXPECT_FALSE(reader.state().readFailure.isEmpty());
  EXPECT_ANY_THROW(waitForTask(reader.setGroupEnabled(AiAgentCapabilityGroup::fileOperations, false)));
  EXPECT_EQ(waitForTask(damaged.prefs.getString(AiAgentCapabilityPreferences::kKey)), "{not json");
}

}  // namespace
}  // namespace app

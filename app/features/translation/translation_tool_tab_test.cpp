// The translation tool of a group window's engine over a scripted main window: its status
// messages reach the window's controller, and its session moves the window's state.
#include "app/features/translation/translation_tool_tab.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_test_gateway.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using testing::ScriptedMainWindow;
using testing::settle;

class TranslationToolTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main.installDefaults();
    TranslationToolTab::Links links;
    links.gateway = &gateway;
    links.preferences = [this] { return &store; };
    tab = std::make_unique<TranslationToolTab>(std::move(links));
    common::waitForTask(tab->controller().initialized());
  }
  std::size_t modelQueries() const { return main.payloadsOf(QStringLiteral("translation.modelsRequested")).size(); }

  ScriptedMainWindow main;
  TranslationGateway gateway{main.call()};
  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  std::unique_ptr<TranslationToolTab> tab;
};

TEST_F(TranslationToolTabTest, StatusMessagesUpdateTheModelsAndABareOneAsksAgain) {
  const std::map<QString, TranslationModelState>& states = tab->controller().state().modelStates;
  const std::size_t asked = modelQueries();
  tab->applyStatusChanged(decodeTranslationStatusChanged(
      {{"models", Json::array({Json{{"modelId", "translation/translategemma-4b-q4-k-m"}, {"installed", false},
                                    {"downloadState", "downloading"}, {"progress", 0.25}},
                               "not a map"})}}));
  ASSERT_TRUE(states.contains("translation/translategemma-4b-q4-k-m"));
  EXPECT_DOUBLE_EQ(states.at("translation/translategemma-4b-q4-k-m").progress, 0.25);
  tab->applyStatusChanged(decodeTranslationStatusChanged(
      {{"modelId", "translation/translategemma-4b-q4-k-m"}, {"installed", true}, {"downloadState", "installed"}}));
  EXPECT_TRUE(states.at("translation/translategemma-4b-q4-k-m").installed);
  settle(100);
  EXPECT_EQ(modelQueries(), asked) << "a message with models or a download state needs no new query";

  tab->applyStatusChanged(decodeTranslationStatusChanged({{"reason", "packsChanged"}}));
  settle(100);
  EXPECT_GT(modelQueries(), asked) << "any other change asks for the status again";
}

TEST_F(TranslationToolTabTest, TheSessionMovesTheWindowsStateAndStaysWhileTranslating) {
  std::unique_ptr<ToolSession> session = tab->makeSession();
  ToolTransfer transfer;
  transfer.transferId = QStringLiteral("t1");
  transfer.target = DesktopWindowKind::translation;
  transfer.text = QStringLiteral("你好。");
  main.holdTranslations = true;
  common::waitForTask(session->acceptTransfer(transfer));
  settle(100);
  EXPECT_FALSE(session->canTransfer()) << "busy while translating";
  main.held.front().complete(main.translatedReply(main.translations().front()));
  settle(200);
  EXPECT_TRUE(session->canTransfer());
  const ToolSessionSnapshot exported = session->exportSession();
  tab->controller().clearInput();
  session->restoreSession(exported);
  EXPECT_EQ(tab->controller().state().editedSourceText, "你好。");
  EXPECT_EQ(tab->controller().state().machineTranslation, testing::pseudoEnglish(QStringLiteral("你好。")));
}

}  // namespace
}  // namespace app

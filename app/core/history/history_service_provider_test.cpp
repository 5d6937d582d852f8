#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app/core/history/ai_chat_messages.h"
#include "app/core/history/ai_chat_store.h"
#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_database.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_service_provider.h"
#include "app/core/history/history_test_support.h"
#include "app/core/foundation/storage/prefs.h"
#include "platform/engine/engine.h"
#include "platform/plugins/standard_plugins.h"

namespace app {
namespace {

using common::Json;

QApplication& application() {
  static int argc = 1;
  static char name[] = "history_provider_test";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);  // never destroyed: Qt tears down its globals
  return *instance;
}

// A small chat store of the test's own: conversations straight into the history database's chat
// tables, so the service's queueing and the tables are exercised for real.
class TableChatStore final : public AiChatStore {
 public:
  explicit TableChatStore(HistoryDatabase& database) : database_(database) {}
  void initialize() override { ++initialized; }
  void saveConversation(const Json& conversation) override {
    Json row = conversation;
    row.erase("messages");
    std::vector<Json> messages;
    for (const auto& m : conversation.value("messages", Json::array())) messages.push_back(m);
    database_.aiTables().saveConversation(row, messages);
  }
  std::vector<Json> loadConversations() override { return database_.aiTables().loadConversations(); }
  void deleteConversation(const QString& id) override { database_.aiTables().deleteConversation(id); }
  int initialized = 0;

 private:
  HistoryDatabase& database_;
};

struct EngineFixture : ::testing::Test {
  QTemporaryDir dataHome;
  std::unique_ptr<platform::Engine> engine;
  void SetUp() override {
    application();
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    engine = std::make_unique<platform::Engine>(platform::EngineProject{});
    platform::registerStandardPlugins(engine->registrar());
  }
  QString applicationSupport() const { return dataHome.filePath("tolvane"); }
};

TEST_F(EngineFixture, ServiceTakesTheEngineFoldersAndRootPreference) {
  const QString customRoot = dataHome.filePath("my-history-files");
  Prefs prefs = Prefs::forRegistrar(engine->registrar());
  QCoro::waitFor(prefs.setStringChecked(QStringLiteral("history.rootPath"), customRoot));

  auto service = historyServiceProvider(engine->registrar());
  EXPECT_FALSE(service->isReady());  // nothing opened by the provider
  QCoro::waitFor(service->initialize());
  EXPECT_EQ(service->database()->path(), applicationSupport() + "/Tolvane/history/history.db");
  EXPECT_EQ(service->assetStore()->currentRoot(), customRoot);
}

TEST_F(EngineFixture, EarlierProductHistoryIsBroughtOverBeforeTheDatabaseOpens) {
  const QString earlier = applicationSupport() + "/Quorvel/history";
  QDir().mkpath(earlier);
  {
    HistoryDatabase old(earlier + "/history.db");
    old.initialize();
    old.insert(testing::sampleRecord("kept", 5));
  }
  auto service = historyServiceProvider(engine->registrar());
  QCoro::waitFor(service->initialize());
  EXPECT_TRUE(QCoro::waitFor(service->findRecord("kept")));
  EXPECT_TRUE(QFileInfo::exists(applicationSupport() + "/Tolvane/history/.quorvel-migrated"));
}

TEST_F(EngineFixture, ChatOperationsRunThroughTheGivenStore) {
  TableChatStore* store = nullptr;
  HistoryServiceNeighbours neighbours;
  neighbours.makeAiChatStore = [&store](HistoryDatabase& database) {
    auto made = std::make_unique<TableChatStore>(database);
    store = made.get();
    return made;
  };
  auto service = historyServiceProvider(engine->registrar(), std::move(neighbours));
  const Json conversation{{"id", "c1"}, {"title", "t"}, {"mode", "chat"}, {"createdAt", 1}, {"updatedAt", 2},
                          {"messages", Json::array({Json{{"id", "m1"}, {"role", "user"}, {"content", "hi"},
                                                         {"status", "done"}, {"createdAt", 1}}})}};
  QCoro::waitFor(aiChatConversationsOf(*service).save(conversation));
  ASSERT_TRUE(store);
  EXPECT_EQ(store->initialized, 1);
  const auto loaded = QCoro::waitFor(aiChatConversationsOf(*service).load());
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]["messages"][0]["content"], "hi");
  QCoro::waitFor(aiChatConversationsOf(*service).remove("c1"));
  EXPECT_TRUE(QCoro::waitFor(aiChatConversationsOf(*service).load()).empty());
}

TEST(HistoryServiceProvider, NeedsThePathProvider) {
  application();
  platform::Engine bare{platform::EngineProject{}};
  EXPECT_THROW(historyServiceProvider(bare.registrar()), HistoryStateError);
}

}  // namespace
}  // namespace app

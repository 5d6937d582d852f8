#include <gtest/gtest.h>

#include <QCoreApplication>

#include <stdexcept>

#include "app/core/chat/store/ai_chat_persistence.h"
#include "app/core/chat/store/chat_conversation_codec.h"
#include "common/async_event.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using std::chrono::milliseconds;

// A timer the test fires by hand; it remembers every delay it was started with.
class ManualTimer final : public AiChatTimer {
 public:
  struct Shared {
    std::optional<milliseconds> pending;
    std::function<void()> action;
    std::vector<milliseconds> delays;
  };
  explicit ManualTimer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  void restart(milliseconds delay, std::function<void()> action) override {
    shared_->pending = delay;
    shared_->action = std::move(action);
    shared_->delays.push_back(delay);
  }
  void cancel() override {
    shared_->pending.reset();
    shared_->action = nullptr;
  }

 private:
  std::shared_ptr<Shared> shared_;
};

// The main window's store as the chat window sees it, scripted by the test.
class ScriptedStore final : public AiChatStoreApi {
 public:
  // The stored maps read as the window's store gateway reads its reply.
  QCoro::Task<AiChatStoredConversations> loadConversations() override {
    if (failLoad) throw std::runtime_error("main window unavailable");
    AiChatStoredConversations loaded;
    loaded.conversations = conversationsFromJson(Json(stored), *clock, &loaded.problems);
    co_return loaded;
  }
  QCoro::Task<void> saveConversation(ChatConversation conversation) override {
    ++calls;
    if (gate) co_await gate->wait();
    if (failures > 0) {
      --failures;
      throw std::runtime_error("store failed");
    }
    saves.push_back(conversationToJson(conversation));
  }
  QCoro::Task<void> deleteConversation(QString id) override {
    if (failures > 0) {
      --failures;
      throw std::runtime_error("store failed");
    }
    deletes.push_back(id);
    co_return;
  }

  std::vector<Json> stored;
  const common::Clock* clock = &common::systemClock();
  bool failLoad = false;
  int failures = 0;
  int calls = 0;
  std::optional<common::AsyncEvent> gate;
  std::vector<Json> saves;
  std::vector<QString> deletes;
};

class PersistenceFixture : public ::testing::Test {
 protected:
  void make(std::optional<QString> storedActive = std::nullopt, milliseconds flushLimit = milliseconds(5000)) {
    AiChatPersistence::Options options;
    options.timer = std::make_unique<ManualTimer>(timer);
    options.clock = &clock;
    options.flushLimit = flushLimit;
    if (store) store->clock = &clock;
    persistence = std::make_unique<AiChatPersistence>(
        store,
        AiChatPersistence::Hooks{.state = [this]() -> const AiChatState& { return state; },
                                 .setState = [this](AiChatState next) { state = std::move(next); },
                                 .storedActiveConversationId = [storedActive]() -> QCoro::Task<std::optional<QString>> {
                                   co_return storedActive;
                                 }},
                                 std::move(options));
  }
  void restore() {
    common::waitForTask(persistence->restoreFromStore());
    settle();
  }
  static void settle() { QCoreApplication::processEvents(); }
  void fire() {
    ASSERT_TRUE(timer->action) << "no timer pending";
    auto action = std::exchange(timer->action, nullptr);
    timer->pending.reset();
    action();
    settle();
  }
  // Changes the active conversation's title and marks it, as a controller edit would.
  void edit(const QString& id, const QString& title) {
    std::vector<ChatConversation> list = state.conversations;
    for (ChatConversation& c : list) {
      if (c.id == id) c.title = title;
    }
    state = state.copyWith({.conversations = list});
    persistence->markDirty(id);
  }
  static Json storedConversation(const char* id, const char* mode, Json messages = Json::array()) {
    return Json{{"id", id}, {"title", id}, {"mode", mode}, {"messages", std::move(messages)},
                {"createdAt", "2026-03-01T09:15:02.345"}, {"updatedAt", "2026-03-01T09:15:02.345"}};
  }

  common::ManualClock clock{1'772'400'000'000'000};
  AiChatState state = AiChatState::initial(clock);
  std::shared_ptr<ManualTimer::Shared> timer = std::make_shared<ManualTimer::Shared>();
  std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
  std::unique_ptr<AiChatPersistence> persistence;
};

TEST_F(PersistenceFixture, AnEmptyStoreGetsBothStartConversationsAtOnce) {
  make();
  restore();
  EXPECT_TRUE(persistence->storeReady());
  ASSERT_EQ(store->saves.size(), 2u);
  EXPECT_EQ(store->saves[0]["id"], state.conversations[0].id.toStdString());
  EXPECT_EQ(store->saves[1]["id"], state.conversations[1].id.toStdString());
  EXPECT_TRUE(persistence->dirtyConversationIds().empty());
}

TEST_F(PersistenceFixture, RestoreTakesTheStoredConversationsAndTheStoredActiveOne) {
  Json sending = {{"id", "m1"}, {"role", "assistant"}, {"content", "half"}, {"status", "sending"}};
  Json broken = {{"id", "m2"}, {"role", "user"}, {"content", "x"}, {"attachments", "a string"}};
  store->stored = {storedConversation("question-1", "question", Json::array({sending, broken})), storedConversation("work-1", "work"),
                   storedConversation("question-1", "question")};
  make(QStringLiteral("work-1"));
  restore();
  ASSERT_EQ(state.conversations.size(), 2u);
  EXPECT_EQ(state.activeConversationId, "work-1");
  EXPECT_EQ(state.mode, AiChatMode::work);
  // The unreadable message is skipped and reported; the rest of its conversation loads.
  ASSERT_EQ(state.conversations[0].messages.size(), 1u);
  EXPECT_EQ(state.conversations[0].messages[0].status, ChatMessageStatus::cancelled);
  EXPECT_EQ(state.persistenceError, AiChatPersistence::kItemsSkipped);
  EXPECT_TRUE(store->saves.empty());

  state = AiChatState::initial(clock);
  make(QStringLiteral("gone"));
  restore();
  EXPECT_EQ(state.activeConversationId, "question-1");
  EXPECT_EQ(state.mode, AiChatMode::question);
}

TEST_F(PersistenceFixture, AFailedRestoreKeepsAndSavesTheConversationsInMemory) {
  store->failLoad = true;
  make();
  const QString first = state.conversations[0].id;
  restore();
  EXPECT_EQ(state.persistenceError, std::nullopt) << "cleared by the saves that followed";
  EXPECT_EQ(store->saves.size(), 2u);
  EXPECT_EQ(state.conversations[0].id, first);

  // A session that arrived first wins over the store.
  store->failLoad = false;
  store->stored = {storedConversation("question-9", "question")};
  state = AiChatState::initial(clock);
  make();
  persistence->setSessionRestored();
  restore();
  EXPECT_TRUE(persistence->storeReady());
  EXPECT_NE(state.conversations[0].id, "question-9");
}

TEST_F(PersistenceFixture, MarksWithinTheDelayGiveOneBatchInFirstMarkOrder) {
  store->stored = {storedConversation("a", "question"), storedConversation("b", "work")};
  make();
  restore();
  edit("a", "A1");
  edit("b", "B1");
  edit("a", "A3");
  EXPECT_EQ(timer->pending, milliseconds(800));
  EXPECT_TRUE(store->saves.empty());
  fire();
  ASSERT_EQ(store->saves.size(), 2u);
  EXPECT_EQ(store->saves[0]["id"], "a");
  EXPECT_EQ(store->saves[0]["title"], "A3");
  EXPECT_EQ(store->saves[1]["id"], "b");
  EXPECT_EQ(store->saves[0], conversationToJson(state.conversations[0]));
}

TEST_F(PersistenceFixture, AFailingStoreIsRetriedAfterOneTwoAndFourSecondsThenWaitsForAChange) {
  store->stored = {storedConversation("a", "question")};
  make();
  restore();
  store->failures = 100;
  edit("a", "A1");
  fire();
  EXPECT_EQ(state.persistenceError, AiChatPersistence::kSaveFailed);
  for (milliseconds expected : {milliseconds(1000), milliseconds(2000), milliseconds(4000)}) {
    EXPECT_EQ(timer->pending, expected);
    fire();
  }
  EXPECT_FALSE(timer->pending) << "no fourth automatic retry";
  EXPECT_EQ(store->calls, 4);
  EXPECT_EQ(persistence->failureCount(), 3);
  store->failures = 0;
  edit("a", "A2");
  fire();
  ASSERT_EQ(store->saves.size(), 1u);
  EXPECT_EQ(store->saves[0]["title"], "A2");
  EXPECT_FALSE(state.persistenceError);
  EXPECT_EQ(persistence->failureCount(), 0);
}

TEST_F(PersistenceFixture, ANewerMarkWinsOverTheSnapshotWhoseSaveFailed) {
  store->stored = {storedConversation("a", "question")};
  make();
  restore();
  store->gate.emplace();
  store->failures = 1;
  edit("a", "old");
  fire();  // the save of "old" now waits in the store
  edit("a", "new");
  store->gate->set();
  settle();
  store->gate.reset();
  EXPECT_EQ(state.persistenceError, AiChatPersistence::kSaveFailed);
  fire();
  ASSERT_EQ(store->saves.size(), 1u);
  EXPECT_EQ(store->saves[0]["title"], "new");
}

TEST_F(PersistenceFixture, DeleteDropsThePendingSaveAndIsNotRetried) {
  store->stored = {storedConversation("a", "question"), storedConversation("b", "question")};
  make();
  restore();
  edit("a", "A1");
  persistence->deletePersisted("a");
  settle();
  EXPECT_EQ(store->deletes, std::vector<QString>{"a"});
  EXPECT_TRUE(persistence->dirtyConversationIds().empty());
  store->failures = 1;
  persistence->deletePersisted("b");
  settle();
  EXPECT_EQ(state.persistenceError, AiChatPersistence::kDeleteFailed);
  fire();  // the retry saves dirty conversations only
  EXPECT_TRUE(store->saves.empty());
  EXPECT_EQ(store->deletes.size(), 1u);
}

TEST_F(PersistenceFixture, ClosingSavesWhatIsDirtyAndWaitsOnlySoLong) {
  store->stored = {storedConversation("a", "question")};
  make(std::nullopt, milliseconds(50));
  restore();
  edit("a", "last words");
  common::waitForTask(persistence->flushAndDispose());
  ASSERT_EQ(store->saves.size(), 1u);
  EXPECT_EQ(store->saves[0]["title"], "last words");
  EXPECT_FALSE(timer->pending);

  // A store that never answers holds the close for the limit only.
  make(std::nullopt, milliseconds(50));
  restore();
  store->gate.emplace();
  edit("a", "stuck");
  const AiChatState before = state;
  common::waitForTask(persistence->flushAndDispose());
  EXPECT_EQ(store->saves.size(), 1u);
  persistence.reset();
  store->gate->set();  // the late answer touches nothing
  settle();
  EXPECT_EQ(state.persistenceError, before.persistenceError);
}

TEST_F(PersistenceFixture, WithoutAStoreNothingHappens) {
  store.reset();
  make();
  restore();
  edit(state.conversations[0].id, "x");
  EXPECT_FALSE(persistence->storeReady());
  EXPECT_FALSE(timer->pending);
}

}  // namespace
}  // namespace app

#pragma once

#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/chat/store/ai_chat_state.h"
#include "app/core/chat/store/ai_chat_store_api.h"
#include "app/core/chat/store/ai_chat_timer.h"
#include "common/clock.h"
#include "common/serial_queue.h"

namespace app {

struct AiChatPersistenceOptions {
  std::unique_ptr<AiChatTimer> timer;  // none: a real timer
  const common::Clock* clock = &common::systemClock();
  std::chrono::milliseconds debounce{800};
  std::chrono::milliseconds flushLimit{5000};  // how long closing waits for the last save
};

// The chat controller's side of the conversation store: the restore at start-up, dirty marks
// merged by an 800 ms delay, saves one batch after another, retries after 1, 2 and 4 s, deletes,
// and the bounded flush when the window closes. Without a store it does nothing at all.
class AiChatPersistence {
 public:
  struct Hooks {
    std::function<const AiChatState&()> state;  // the controller's current state
    std::function<void(AiChatState)> setState;  // replaces it (never called after disposal)
    // The stored "aiChat.activeConversation"; none when not stored. May be empty.
    std::function<QCoro::Task<std::optional<QString>>()> storedActiveConversationId;
  };
  using Options = AiChatPersistenceOptions;

  static const QString kRestoreFailed;  // "会话恢复失败，当前仅保留内存副本"
  static const QString kSaveFailed;     // "会话保存失败，尚未确认已保存"
  static const QString kDeleteFailed;   // "会话删除失败，请稍后重试"
  static const QString kItemsSkipped;   // some stored conversations or messages could not be read

  AiChatPersistence(std::shared_ptr<AiChatStoreApi> store, Hooks hooks, Options options = {});
  ~AiChatPersistence();
  AiChatPersistence(const AiChatPersistence&) = delete;
  AiChatPersistence& operator=(const AiChatPersistence&) = delete;

  bool hasStore() const { return store_ != nullptr; }
  bool storeReady() const { return storeReady_; }
  int failureCount() const { return failures_; }
  bool disposed() const { return disposed_; }
  // A session transfer arrived: the restore then takes nothing from the store.
  void setSessionRestored() { sessionRestored_ = true; }
  bool sessionRestored() const { return sessionRestored_; }
  const std::vector<QString>& dirtyConversationIds() const { return dirtyIds_; }

  // Loads the stored conversations into the state (or, with an empty store, saves the state's).
  // A stored conversation or message that cannot be read is skipped and reported; the rest loads.
  QCoro::Task<void> restoreFromStore();
  // Remembers the conversation as it is now and saves it 800 ms after the last mark.
  void markDirty(const QString& conversationId);
  // Saves every dirty conversation at once, one after another, after the queued store calls.
  QCoro::Task<void> persistNow();
  // Drops a pending save of the conversation and asks the store to delete it (not waited for).
  void deletePersisted(const QString& conversationId);
  // On disposal: the state is no longer touched; every dirty conversation is sent to the store at
  // once, and the wait for their replies and for the store calls queued before is bounded by
  // flushLimit.
  QCoro::Task<void> flushAndDispose();

 private:
  struct Snapshot {
    QString id;
    ChatConversation conversation;
  };
  QCoro::Task<void> saveBatch(std::vector<Snapshot> batch, std::shared_ptr<bool> alive);
  QCoro::Task<void> deleteFromStore(QString id, std::shared_ptr<bool> alive);
  static QCoro::Task<void> saveOnClose(std::shared_ptr<AiChatStoreApi> store, Snapshot snapshot);
  QCoro::Task<void> settle(std::vector<QCoro::Task<void>> saves);
  void reportFailure(const QString& message, std::exception_ptr error);
  void reportSuccess();
  void markAllDirty();
  void addDirty(const QString& id, const ChatConversation& conversation);
  void startPersistNow();
  void changeState(AiChatState::Changes changes);

  std::shared_ptr<AiChatStoreApi> store_;
  Hooks hooks_;
  std::unique_ptr<AiChatTimer> timer_;
  const common::Clock& clock_;
  std::chrono::milliseconds debounce_;
  std::chrono::milliseconds flushLimit_;
  common::SerialQueue queue_;
  bool storeReady_ = false;
  bool sessionRestored_ = false;
  bool disposed_ = false;
  int failures_ = 0;
  std::vector<QString> dirtyIds_;
  std::map<QString, ChatConversation> dirtySnapshots_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app

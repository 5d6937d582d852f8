#include "app/core/chat/store/ai_chat_persistence.h"

#include <algorithm>

#include "common/exception_text.h"
#include "common/log.h"
#include "common/timeout.h"

namespace app {
namespace {

constexpr const char* kLogName = "tolvane.ai_chat";
constexpr int kMaxAutomaticRetries = 3;

QCoro::Task<void> nothing() { co_return; }

}  // namespace

const QString AiChatPersistence::kRestoreFailed = QStringLiteral("会话恢复失败，当前仅保留内存副本");
const QString AiChatPersistence::kSaveFailed = QStringLiteral("会话保存失败，尚未确认已保存");
const QString AiChatPersistence::kDeleteFailed = QStringLiteral("会话删除失败，请稍后重试");
const QString AiChatPersistence::kItemsSkipped = QStringLiteral("部分已保存的会话或消息无法读取，已跳过");

AiChatPersistence::AiChatPersistence(std::shared_ptr<AiChatStoreApi> store, Hooks hooks, Options options)
    : store_(std::move(store)),
      hooks_(std::move(hooks)),
      timer_(options.timer ? std::move(options.timer) : std::make_unique<QtAiChatTimer>()),
      clock_(*options.clock),
      debounce_(options.debounce),
      flushLimit_(options.flushLimit) {}

AiChatPersistence::~AiChatPersistence() {
  *alive_ = false;
  timer_->cancel();
}

void AiChatPersistence::changeState(AiChatState::Changes changes) {
  if (disposed_) return;
  hooks_.setState(hooks_.state().copyWith(std::move(changes)));
}

QCoro::Task<void> AiChatPersistence::restoreFromStore() {
  if (!store_) co_return;
  const std::shared_ptr<bool> alive = alive_;
  std::exception_ptr failure;
  try {
    AiChatStoredConversations stored = co_await store_->loadConversations();
    if (!*alive || disposed_) co_return;
    const QStringList& problems = stored.problems;
    std::vector<ChatConversation> conversations = std::move(stored.conversations);
    for (const QString& problem : problems) common::debugLog(kLogName, problem);
    if (sessionRestored_) {
      storeReady_ = true;
      co_return;
    }
    if (conversations.empty()) {
      storeReady_ = true;
      if (!problems.isEmpty()) changeState({.persistenceError = kItemsSkipped});
      markAllDirty();
      startPersistNow();
      co_return;
    }
    std::optional<QString> storedActive;
    if (hooks_.storedActiveConversationId) storedActive = co_await hooks_.storedActiveConversationId();
    if (!*alive || disposed_) co_return;
    const auto active = std::find_if(conversations.begin(), conversations.end(),
                                     [&](const ChatConversation& c) { return storedActive && c.id == *storedActive; });
    const ChatConversation& chosen = active != conversations.end() ? *active : conversations.front();
    const QString activeId = chosen.id;
    const AiChatMode mode = chosen.mode;
    AiChatState::Changes changes{.conversations = std::move(conversations), .activeConversationId = activeId, .mode = mode};
    if (problems.isEmpty()) changes.clearPersistenceError = true;
    else changes.persistenceError = kItemsSkipped;
    changeState(std::move(changes));
    storeReady_ = true;
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive || disposed_) co_return;
  storeReady_ = true;
  reportFailure(kRestoreFailed, failure);
  markAllDirty();
  startPersistNow();
}

void AiChatPersistence::markAllDirty() {
  for (const ChatConversation& conversation : hooks_.state().conversations) addDirty(conversation.id, conversation);
}

void AiChatPersistence::addDirty(const QString& id, const ChatConversation& conversation) {
  if (std::find(dirtyIds_.begin(), dirtyIds_.end(), id) == dirtyIds_.end()) dirtyIds_.push_back(id);
  dirtySnapshots_.insert_or_assign(id, conversation);
}

void AiChatPersistence::markDirty(const QString& conversationId) {
  if (!store_ || !storeReady_ || disposed_) return;
  const ChatConversation* conversation = hooks_.state().conversationById(conversationId);
  if (!conversation) return;
  addDirty(conversationId, *conversation);
  timer_->restart(debounce_, [this] { startPersistNow(); });
}

void AiChatPersistence::startPersistNow() {
  persistNow();  // detached: QCoro keeps the coroutine alive until it ends
}

QCoro::Task<void> AiChatPersistence::persistNow() {
  if (!store_ || dirtyIds_.empty()) co_return;
  std::vector<Snapshot> batch;
  const std::vector<QString> ids = std::exchange(dirtyIds_, {});
  for (const QString& id : ids) {
    auto snapshot = dirtySnapshots_.extract(id);
    if (snapshot) batch.push_back({id, std::move(snapshot.mapped())});
  }
  const std::shared_ptr<bool> alive = alive_;
  // A named job: this compiler destroys temporaries inside an awaited expression twice.
  common::SerialQueue::Job job = [this, batch = std::move(batch), alive]() mutable { return saveBatch(std::move(batch), alive); };
  co_await queue_.run(std::move(job));
}

QCoro::Task<void> AiChatPersistence::saveBatch(std::vector<Snapshot> batch, std::shared_ptr<bool> alive) {
  const std::shared_ptr<AiChatStoreApi> store = store_;
  for (Snapshot& snapshot : batch) {
    std::exception_ptr failure;
    try {
      ChatConversation conversation = snapshot.conversation;
      co_await store->saveConversation(std::move(conversation));
    } catch (...) {
      failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (!failure) {
      reportSuccess();
      continue;
    }
    // A newer mark made while the call ran wins over the snapshot that failed.
    if (!dirtySnapshots_.count(snapshot.id)) addDirty(snapshot.id, snapshot.conversation);
    reportFailure(kSaveFailed, failure);
  }
}

void AiChatPersistence::deletePersisted(const QString& conversationId) {
  if (!store_) return;
  dirtyIds_.erase(std::remove(dirtyIds_.begin(), dirtyIds_.end(), conversationId), dirtyIds_.end());
  dirtySnapshots_.erase(conversationId);
  const std::shared_ptr<bool> alive = alive_;
  queue_.enqueue([this, conversationId, alive] { return deleteFromStore(conversationId, alive); });
}

QCoro::Task<void> AiChatPersistence::deleteFromStore(QString id, std::shared_ptr<bool> alive) {
  const std::shared_ptr<AiChatStoreApi> store = store_;
  std::exception_ptr failure;
  try {
    co_await store->deleteConversation(id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return;
  if (failure) reportFailure(kDeleteFailed, failure);
  else reportSuccess();
}

void AiChatPersistence::reportSuccess() {
  failures_ = 0;
  changeState({.clearPersistenceError = true});
}

void AiChatPersistence::reportFailure(const QString& message, std::exception_ptr error) {
  common::debugLog(kLogName, message + QStringLiteral(": ") + common::exceptionText(error));
  if (disposed_) return;
  changeState({.persistenceError = message});
  if (failures_ >= kMaxAutomaticRetries) return;
  ++failures_;
  timer_->restart(std::chrono::seconds(1 << (failures_ - 1)), [this] { startPersistNow(); });
}

QCoro::Task<void> AiChatPersistence::saveOnClose(std::shared_ptr<AiChatStoreApi> store, Snapshot snapshot) {
  try {
    co_await store->saveConversation(std::move(snapshot.conversation));
  } catch (...) {
    common::debugLog(kLogName, kSaveFailed + QStringLiteral(": ") + common::exceptionText(std::current_exception()));
  }
}

QCoro::Task<void> AiChatPersistence::settle(std::vector<QCoro::Task<void>> saves) {
  // Past the flush limit the persistence may be gone when a late save ends.
  const std::shared_ptr<bool> alive = alive_;
  for (QCoro::Task<void>& save : saves) co_await std::move(save);
  if (!*alive) co_return;
  common::SerialQueue::Job last = &nothing;  // the deletes and saves queued before
  co_await queue_.run(std::move(last));
}

QCoro::Task<void> AiChatPersistence::flushAndDispose() {
  timer_->cancel();
  disposed_ = true;
  if (!store_) co_return;
  // Every save starts now, in this turn: the window that carries them may be gone by the next one,
  // so none may wait for another's reply (the store answers them in the order they were sent).
  std::vector<QCoro::Task<void>> saves;
  for (const QString& id : std::exchange(dirtyIds_, {})) {
    auto snapshot = dirtySnapshots_.extract(id);
    if (snapshot) saves.push_back(saveOnClose(store_, {id, std::move(snapshot.mapped())}));
  }
  const std::shared_ptr<bool> alive = alive_;
  try {
    QCoro::Task<void> all = settle(std::move(saves));
    co_await common::withTimeout(std::move(all), flushLimit_, clock_);
  } catch (const common::TimeoutError&) {
    if (*alive) common::debugLog(kLogName, QStringLiteral("关闭时最后一次会话保存未在时限内完成"));
  }
}

}  // namespace app

#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/chat/store/ai_attachment_store.h"
#include "app/core/history/ai_chat_store.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

class HistoryDatabase;

// The chat windows' conversations in the history database: validates a conversation, copies its
// attached files into the attachment store, maps messages to rows and back, repairs stored
// attachment entries on load and removes files no message names any more. Runs only inside the
// history service's write queue (blocking, no lock of its own).
class AiChatHistoryStore final : public AiChatStore {
 public:
  AiChatHistoryStore(HistoryDatabase& database, AiAttachmentStore attachments,
                     const common::Clock& clock = common::systemClock());

  void initialize() override;
  // Throws AiChatContractFailure for a conversation it refuses, before the database is written.
  void saveConversation(const common::Json& conversation) override;
  // Newest update first. A stored conversation that cannot be read is skipped and logged; the
  // others load.
  std::vector<common::Json> loadConversations() override;
  void deleteConversation(const QString& id) override;

  const AiAttachmentStore& attachments() const { return attachments_; }

 private:
  struct NormalizedMessage {
    const common::Json* message;
    common::Json attachments;  // materialised
  };
  struct Cleanup {
    std::set<QString> referenced;
    std::uint64_t writes = 0;
  };
  static constexpr std::size_t kDateCacheLimit = 50'000;

  // Validates the conversation and materialises its messages' attachments.
  std::vector<NormalizedMessage> normalize(const common::Json& conversation) const;
  std::vector<common::Json> messageRows(const std::vector<NormalizedMessage>& messages) const;
  std::int64_t millisOf(const common::Json* value, std::int64_t now) const;
  // The message map of a stored row; `rewrite` is set when its attachments must be stored again.
  common::Json restoreMessage(const common::Json& row, bool& rewrite) const;
  void cleanupOrphans();
  void ensureInitialized();

  HistoryDatabase& database_;
  AiAttachmentStore attachments_;
  const common::Clock& clock_;
  bool initialized_ = false;
  mutable std::unordered_map<std::string, std::int64_t> dateMillis_;
  std::optional<Cleanup> lastCleanup_;
};

// What the history service makes its chat store with: attachments below the application-support
// folder's "Tolvane/history/ai_attachments".
std::function<std::unique_ptr<AiChatStore>(HistoryDatabase&)> aiChatStoreFactory(QString applicationSupportDirectory);

}  // namespace app

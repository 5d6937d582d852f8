#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <QString>

#include "app/core/history/sqlite_connection.h"
#include "common/json.h"

namespace app {

class HistoryDatabase;

// The AI chat tables of history.db (SQLite): conversations, their messages and the reference counts
// of the attachment files they name. Rows go in and out as the chat wing's maps (camelCase keys,
// one per column); their checks belong to the chat wing. Blocking; each call holds the connection.
class HistoryAiTablesStore {
 public:
  explicit HistoryAiTablesStore(HistoryDatabase& database) : database_(database) {}

  // Writes only what changed while the kept messages stay in order and new ones follow them.
  void saveConversation(const common::Json& conversation, const std::vector<common::Json>& messages);
  void deleteConversation(const QString& id);
  // Newest first, each with its "messages".
  std::vector<common::Json> loadConversations();
  std::vector<common::Json> loadMessages(const QString& conversationId);
  // Every relative path that a stored message's attachment names (counted per path, so the same
  // bytes kept under two extensions keep both files).
  std::vector<QString> attachmentPaths();

 private:
  SqliteConnection& connection();
  // Recounts ai_attachments from every message; gives the references per relative path.
  std::map<QString, std::int64_t> rebuildAttachmentRefs();
  // Counts every message once per connection; later saves and deletes change the counts by
  // what they add and remove.
  void loadPathCounts();
  // After a commit: the counts changed by `paths`, or replaced by a full recount.
  void commitReferences(const std::map<QString, std::int64_t>& paths,
                        std::optional<std::map<QString, std::int64_t>> recounted);

  HistoryDatabase& database_;
  // References per attachment relative path, as committed; none until first counted.
  std::optional<std::map<QString, std::int64_t>> pathCounts_;
};

}  // namespace app

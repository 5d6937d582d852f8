#pragma once

#include <vector>

#include <QString>

#include "common/json.h"

namespace app {

// The chat store that keeps AI conversations in the history database. Its validation and attachment
// files belong to the chat wing; the history service only runs it in its write queue. Blocking.
class AiChatStore {
 public:
  virtual ~AiChatStore() = default;
  virtual void initialize() = 0;
  virtual void saveConversation(const common::Json& conversation) = 0;
  virtual std::vector<common::Json> loadConversations() = 0;
  virtual void deleteConversation(const QString& id) = 0;
};

}  // namespace app

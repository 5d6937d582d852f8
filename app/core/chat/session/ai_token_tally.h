#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "app/core/chat/session/ai_context_budget.h"

namespace app {

// estimateTokens of texts counted again at every change of the chat's state: a long text counted
// before is not read again, and one that grew at its end (a streaming reply) is read only where it
// is new. Reading a reply of megabytes takes the window's loop milliseconds.
class AiTokenTally {
 public:
  std::int64_t tokens(const QString& text);

 private:
  struct Known {
    QString text;  // shared: while it is held, a text with its data and size is the same text
    AiTokenCounts counts;
  };
  std::vector<Known> known_;  // the latest first
};

}  // namespace app

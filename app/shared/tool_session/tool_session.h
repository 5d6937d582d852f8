#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/tool_input.h"
#include "common/json.h"

namespace app {

class MessageRegistry;

// The state of one tool kind in a group window's engine: what a tab of that kind moves between
// windows. A kind whose tool is not part of the build holds the snapshot and the last transfer it
// was given as they came, so nothing is lost while its tab travels.
class ToolSession {
 public:
  virtual ~ToolSession() = default;
  // False while the tool is busy (recognising, translating, sending) and its state must stay here.
  virtual bool canTransfer() const { return !busy_; }
  virtual common::Json exportSession() const { return state_; }
  virtual void restoreSession(const common::Json& snapshot) { state_ = snapshot; }
  // The result map for kinds that answer a transfer (the annotation editor), else none.
  virtual QCoro::Task<std::optional<common::Json>> acceptTransfer(ToolTransfer transfer);
  // Adds the main window's messages this tool answers to its window's registry; most answer none.
  virtual void addMessages(MessageRegistry& registry);
  // Writes what the tool keeps locally before its window hides or goes away.
  virtual QCoro::Task<void> flush() { co_return; }

  void setBusy(bool busy) { busy_ = busy; }

 protected:
  common::Json state_ = common::Json::object();

 private:
  bool busy_ = false;
};

}  // namespace app

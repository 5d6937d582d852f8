#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/tool_input.h"
#include "app/shared/tool_session/tool_session_snapshot.h"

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
  virtual ToolSessionSnapshot exportSession() const { return state_; }
  virtual void restoreSession(const ToolSessionSnapshot& snapshot) { state_ = snapshot; }
  // Opens the transfer in the tool; what comes of it after the hand-over is the tool's own.
  virtual QCoro::Task<void> acceptTransfer(ToolTransfer transfer);
  // Adds the main window's messages this tool answers to its window's registry; most answer none.
  virtual void addMessages(MessageRegistry& registry);
  // Writes what the tool keeps locally before its window hides or goes away.
  virtual QCoro::Task<void> flush() { co_return; }

  void setBusy(bool busy) { busy_ = busy; }

 protected:
  ToolSessionSnapshot state_;

 private:
  bool busy_ = false;
};

}  // namespace app

#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/core/foundation/values/tool_input.h"
#include "common/json.h"

namespace app {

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
  // The reply to a main-window message meant for this tool, or none when the tool does not take it.
  virtual QCoro::Task<std::optional<common::Json>> handleMessage(QString method, common::Json payload);
  // Writes what the tool keeps locally before its window hides or goes away.
  virtual QCoro::Task<void> flush() { co_return; }

  void setBusy(bool busy) { busy_ = busy; }

 protected:
  common::Json state_ = common::Json::object();

 private:
  bool busy_ = false;
};

// The history tab keeps nothing of its own: its snapshot is empty and restoring it does nothing.
class HistoryToolSession : public ToolSession {
 public:
  common::Json exportSession() const override { return common::Json::object(); }
  void restoreSession(const common::Json&) override {}
  QCoro::Task<std::optional<common::Json>> acceptTransfer(ToolTransfer) override { co_return std::nullopt; }
};

// One session per kind, for the engine's life.
class ToolSessions {
 public:
  ToolSessions();
  ToolSession& of(DesktopWindowKind kind) { return *sessions_.at(kind); }
  // A tool that is part of the build replaces its kind's stand-in.
  void install(DesktopWindowKind kind, std::unique_ptr<ToolSession> session) { sessions_[kind] = std::move(session); }

 private:
  std::map<DesktopWindowKind, std::unique_ptr<ToolSession>> sessions_;
};

}  // namespace app

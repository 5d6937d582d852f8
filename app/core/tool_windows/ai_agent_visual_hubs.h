#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/tool_windows/tool_input.h"
#include "common/async_event.h"
#include "common/json.h"

namespace app {

// One agent wait: settled once, with a value or with a failure's text.
template <class T>
struct AiAgentHubSlot {
  common::AsyncEvent done;
  std::optional<T> value;
  QString error;

  void settle(std::optional<T> result, QString failure) {
    if (done.isSet()) return;
    value = std::move(result);
    error = std::move(failure);
    done.set();
  }
};

// The texts one single-slot hub fails with.
struct AiAgentSingleSlotTexts {
  const char* alreadyWaiting;
  const char* nothingWaiting;
  const char* cancelled;
};

// Where one agent operation of its kind waits for what another window delivers: a confirmed
// capture, a picked colour. A new wait fails the pending one.
template <class T>
class AiAgentSingleSlotHub {
 public:
  AiAgentSingleSlotHub(AiAgentSingleSlotTexts texts, std::chrono::milliseconds waitLimit)
      : texts_(texts), waitLimit_(waitLimit) {}

  void begin();
  QCoro::Task<T> wait();
  void complete(T value);
  void fail(const QString& error);
  void cancel() { fail(QString::fromUtf8(texts_.cancelled)); }
  bool pending() const { return slot_ && !slot_->done.isSet(); }

 private:
  AiAgentSingleSlotTexts texts_;
  std::chrono::milliseconds waitLimit_;
  std::shared_ptr<AiAgentHubSlot<T>> slot_;
};

// The confirmed capture an agent's interactive capture waits for.
class AiAgentVisualCaptureHub : public AiAgentSingleSlotHub<ToolTransfer> {
 public:
  explicit AiAgentVisualCaptureHub(std::chrono::milliseconds waitLimit = std::chrono::seconds(300));
};

// The colour sample an agent's global colour pick waits for.
class AiAgentVisualColorHub : public AiAgentSingleSlotHub<common::Json> {
 public:
  explicit AiAgentVisualColorHub(std::chrono::milliseconds waitLimit = std::chrono::seconds(300));
};

// Where a visual translation of an agent waits for the translation tab's result. Only the newest
// request waits: opening a slot fails every other.
class AiAgentVisualTranslationHub {
 public:
  explicit AiAgentVisualTranslationHub(std::chrono::milliseconds waitLimit = std::chrono::seconds(300))
      : waitLimit_(waitLimit) {}

  void begin(const QString& requestId);
  QCoro::Task<common::Json> wait(QString requestId);
  void complete(const QString& requestId, common::Json result);
  void fail(const QString& requestId, const QString& error);
  void cancel();

 private:
  using Slot = AiAgentHubSlot<common::Json>;
  std::map<QString, std::shared_ptr<Slot>> slots_;
  std::chrono::milliseconds waitLimit_;
};

// Runs the cancel hook of this window when the user stops an agent task.
class AiAgentVisualCancellationHub {
 public:
  using Hook = std::function<QCoro::Task<void>()>;
  void setHook(Hook hook) { hook_ = std::move(hook); }
  // Runs the hook once and waits for it; its failure is dropped.
  QCoro::Task<void> cancel();

 private:
  Hook hook_;
};

}  // namespace app

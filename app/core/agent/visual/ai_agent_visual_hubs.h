#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_window_answer.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_hand_off.h"
#include "common/async_event.h"
#include "common/delay_scheduler.h"
#include "common/lifetime.h"

namespace app {

// One agent wait: settled once, with a value or with a failure's text.
template <class T>
struct AiAgentHubSlot {
  common::AsyncEvent done;
  std::optional<T> value;
  QString error;
  std::vector<common::AsyncEvent> watchers;  // also set when the slot settles

  bool open() const { return !done.isSet(); }
  void settle(std::optional<T> result, QString failure) {
    if (done.isSet()) return;
    value = std::move(result);
    error = std::move(failure);
    done.set();
    for (const common::AsyncEvent& watcher : std::exchange(watchers, {})) watcher.set();
  }
};

// The time limit of a hub's waits, on a scheduler that tests can drive by hand; the real timers of
// the engine's loop when none is given.
class AiAgentHubDeadline {
 public:
  AiAgentHubDeadline(std::chrono::milliseconds limit, common::DelayScheduler* timers, const char* timedOutText);

  // The slot's value; throws the slot's failure, or the time-out text when the limit passes first.
  // A time-out leaves the slot as it is.
  template <class T>
  QCoro::Task<T> wait(std::shared_ptr<AiAgentHubSlot<T>> slot) const;

 private:
  // Resumes when `woken` is set or the limit passes; true when the limit passed first.
  QCoro::Task<bool> expired(common::AsyncEvent woken) const;

  std::chrono::milliseconds limit_;
  std::shared_ptr<common::DelayScheduler> ownTimers_;
  common::DelayScheduler* timers_;
  const char* timedOutText_;
};

// The texts one single-slot hub fails with.
struct AiAgentSingleSlotTexts {
  const char* alreadyWaiting;
  const char* nothingWaiting;
  const char* cancelled;
  const char* timedOut;
  const char* what;  // for the log line of a late result
};

// Where one agent operation of its kind waits for what another window delivers: a confirmed
// capture, a picked colour. A new wait fails the pending one. A wait that outlives the hub (its
// deadline on timers that outlive it) touches nothing of it.
template <class T>
class AiAgentSingleSlotHub {
 public:
  AiAgentSingleSlotHub(AiAgentSingleSlotTexts texts, std::chrono::milliseconds waitLimit, common::DelayScheduler* timers)
      : texts_(texts), deadline_(waitLimit, timers, texts.timedOut) {}

  void begin();
  QCoro::Task<T> wait();
  void complete(T value);
  void fail(const QString& error);
  void cancel() { fail(QString::fromUtf8(texts_.cancelled)); }
  bool pending() const { return slot_ && slot_->open(); }
  // Delivered and not yet taken by a wait.
  bool settled() const { return slot_ && !slot_->open(); }

 private:
  AiAgentSingleSlotTexts texts_;
  AiAgentHubDeadline deadline_;
  std::shared_ptr<AiAgentHubSlot<T>> slot_;
  common::Lifetime lifetime_;  // last: it ends first
};

// The confirmed capture an agent's interactive capture waits for. The capture is tagged: only the
// transfer that carries the tag of the pending capture in its module payload completes it, so that
// a capture the user took for the chat, or one asked for by another window, is not taken for it.
class AiAgentVisualCaptureHub {
 public:
  static constexpr const char* kTagKey = ToolWindowCaptureHandOff::kRequesterTagKey;

  explicit AiAgentVisualCaptureHub(std::chrono::milliseconds waitLimit = std::chrono::seconds(300),
                                   common::DelayScheduler* timers = nullptr);

  // Opens the slot for the capture with this tag.
  void begin(QString tag);
  QCoro::Task<ToolTransfer> wait() { return slot_.wait(); }
  // Completes the pending capture when the transfer carries its tag; true when it did.
  bool complete(const ToolTransfer& transfer);
  void fail(const QString& error) { slot_.fail(error); }
  void cancel() { slot_.cancel(); }
  bool pending() const { return slot_.pending(); }
  bool settled() const { return slot_.settled(); }

 private:
  AiAgentSingleSlotHub<ToolTransfer> slot_;
  QString tag_;
};

// The colour sample an agent's global colour pick waits for.
class AiAgentVisualColorHub : public AiAgentSingleSlotHub<AiAgentWindowAnswer> {
 public:
  explicit AiAgentVisualColorHub(std::chrono::milliseconds waitLimit = std::chrono::seconds(300),
                                 common::DelayScheduler* timers = nullptr);
};

// The texts one request hub fails with.
struct AiAgentRequestHubTexts {
  const char* alreadyWaiting;  // a new wait for the same request id
  const char* replaced;        // a pending wait of another request id
  const char* nothingWaiting;
  const char* cancelled;
  const char* timedOut;
  const char* what;  // for the log line of a late result
};

// How long a request's slot stays in its hub.
enum class AiAgentSlotRetention {
  untilWaitEnds,  // removed when its wait ends, whatever the outcome: a result after the limit is dropped
  untilSettled,   // removed when the result comes: a wait may begin again after a time-out
};

// Where an agent request waits for the result another tab delivers, one slot per agent request id.
// Only the newest request waits: opening a slot fails every other. A wait that outlives the hub
// touches nothing of it.
class AiAgentRequestHub {
 public:
  AiAgentRequestHub(AiAgentRequestHubTexts texts, AiAgentSlotRetention retention, std::chrono::milliseconds waitLimit,
                    common::DelayScheduler* timers);

  void begin(const QString& requestId);
  // The result map; fails without a slot, after the wait limit, or with the slot's failure.
  QCoro::Task<AiAgentWindowAnswer> wait(QString requestId);
  void complete(const QString& requestId, AiAgentWindowAnswer result);
  void fail(const QString& requestId, const QString& error);
  void cancel();
  // Whether the hub still exists, for a caller whose wait may outlive it.
  common::Lifetime::Guard guard() const { return lifetime_.guard(); }

 private:
  using Slot = AiAgentHubSlot<AiAgentWindowAnswer>;
  void settle(std::map<QString, std::shared_ptr<Slot>>::iterator it, std::optional<AiAgentWindowAnswer> result,
              QString error);

  AiAgentRequestHubTexts texts_;
  AiAgentSlotRetention retention_;
  std::map<QString, std::shared_ptr<Slot>> slots_;
  AiAgentHubDeadline deadline_;
  common::Lifetime lifetime_;  // last: it ends first
};

// Where a visual translation of an agent waits for the translation tab's result.
class AiAgentVisualTranslationHub : public AiAgentRequestHub {
 public:
  explicit AiAgentVisualTranslationHub(std::chrono::milliseconds waitLimit = std::chrono::seconds(300),
                                       common::DelayScheduler* timers = nullptr);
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

#include "app/core/agent/visual/ai_agent_visual_hubs.h"

#include <stdexcept>
#include <utility>

#include "common/log.h"

namespace app {

using Answer = AiAgentWindowAnswer;

namespace {

void logLateResult(const char* what, const QString& id) {
  common::debugLog("ai-agent", QString::fromUtf8("%1 dropped: nobody waits for %2 any more").arg(QString::fromUtf8(what), id));
}

}  // namespace

AiAgentHubDeadline::AiAgentHubDeadline(std::chrono::milliseconds limit, common::DelayScheduler* timers,
                                       const char* timedOutText)
    : limit_(limit),
      ownTimers_(timers ? nullptr : std::make_shared<common::TimerDelayScheduler>()),
      timers_(timers ? timers : ownTimers_.get()),
      timedOutText_(timedOutText) {}

QCoro::Task<bool> AiAgentHubDeadline::expired(common::AsyncEvent woken) const {
  auto passed = std::make_shared<bool>(false);
  const common::DelayScheduler::Id timer = timers_->schedule(limit_, [woken, passed] {
    *passed = true;
    woken.set();
  });
  co_await woken.wait();
  if (!*passed) timers_->cancel(timer);
  co_return *passed;
}

template <class T>
QCoro::Task<T> AiAgentHubDeadline::wait(std::shared_ptr<AiAgentHubSlot<T>> slot) const {
  if (slot->open()) {
    // Either the slot's settling or the timer wakes this waiter; the timer may outlive the deadline.
    const char* timedOutText = timedOutText_;
    common::AsyncEvent woken;
    slot->watchers.push_back(woken);
    const bool timedOut = co_await expired(woken);
    if (timedOut && slot->open()) throw std::runtime_error(timedOutText);
  }
  if (!slot->value) throw std::runtime_error(slot->error.toStdString());
  co_return std::as_const(*slot->value);  // a plain lvalue would be moved out of the shared slot
}

template QCoro::Task<ToolTransfer> AiAgentHubDeadline::wait(std::shared_ptr<AiAgentHubSlot<ToolTransfer>>) const;
template QCoro::Task<Answer> AiAgentHubDeadline::wait(std::shared_ptr<AiAgentHubSlot<Answer>>) const;

template <class T>
void AiAgentSingleSlotHub<T>::begin() {
  const std::shared_ptr<AiAgentHubSlot<T>> previous = std::exchange(slot_, std::make_shared<AiAgentHubSlot<T>>());
  if (previous) previous->settle(std::nullopt, QString::fromUtf8(texts_.alreadyWaiting));
}

template <class T>
QCoro::Task<T> AiAgentSingleSlotHub<T>::wait() {
  if (!slot_) throw std::runtime_error(texts_.nothingWaiting);
  // The slot stays after a time-out: a late result settles it unheard and is dropped.
  const std::shared_ptr<AiAgentHubSlot<T>> slot = slot_;
  const common::Lifetime::Guard alive = lifetime_.guard();
  T value = co_await deadline_.wait(slot);
  if (alive.alive() && slot_ == slot) slot_.reset();
  co_return value;
}

template <class T>
void AiAgentSingleSlotHub<T>::complete(T value) {
  if (!slot_ || !slot_->open()) {
    logLateResult(texts_.what, QStringLiteral("this window's pick"));
    return;
  }
  // Kept until a wait takes it: the agent may ask only after the user confirmed or picked.
  slot_->settle(std::move(value), {});
}

template <class T>
void AiAgentSingleSlotHub<T>::fail(const QString& error) {
  if (const std::shared_ptr<AiAgentHubSlot<T>> slot = std::exchange(slot_, nullptr)) slot->settle(std::nullopt, error);
}

template class AiAgentSingleSlotHub<ToolTransfer>;
template class AiAgentSingleSlotHub<Answer>;

AiAgentVisualCaptureHub::AiAgentVisualCaptureHub(std::chrono::milliseconds waitLimit, common::DelayScheduler* timers)
    : slot_({"已有一个可视化截图任务正在等待确认", "没有正在等待确认的可视化截图任务", "可视化截图任务已取消",
             "等待截图确认超时（300 秒）", "a confirmed capture"},
            waitLimit, timers) {}

void AiAgentVisualCaptureHub::begin(QString tag) {
  slot_.begin();
  tag_ = std::move(tag);
}

bool AiAgentVisualCaptureHub::complete(const ToolTransfer& transfer) {
  const auto tag = transfer.modulePayload.find(kTagKey);
  const bool ours = tag != transfer.modulePayload.end() && tag->is_string() && !tag_.isEmpty() &&
                    QString::fromStdString(tag->get<std::string>()) == tag_;
  // The same capture reaches the hub through each of the window's transfer paths; once is enough.
  if (ours && slot_.settled()) return false;
  if (!ours || !slot_.pending()) {
    // A capture of the chat's own or of another window's request is the chat's, not the agent's.
    if (tag != transfer.modulePayload.end()) logLateResult("a capture for the agent", QString::fromStdString(tag->dump()));
    return false;
  }
  slot_.complete(transfer);
  return true;
}

AiAgentVisualColorHub::AiAgentVisualColorHub(std::chrono::milliseconds waitLimit, common::DelayScheduler* timers)
    : AiAgentSingleSlotHub({"已有一个可视化取色任务正在等待结果", "没有正在等待结果的可视化取色任务", "可视化取色任务已取消",
                            "等待取色结果超时（300 秒）", "a picked colour"},
                           waitLimit, timers) {}

AiAgentRequestHub::AiAgentRequestHub(AiAgentRequestHubTexts texts, AiAgentSlotRetention retention,
                                     std::chrono::milliseconds waitLimit, common::DelayScheduler* timers)
    : texts_(texts), retention_(retention), deadline_(waitLimit, timers, texts.timedOut) {}

void AiAgentRequestHub::begin(const QString& requestId) {
  // Waiters resume inside settle() and leave the map; settle a copy of it.
  const auto pending = std::exchange(slots_, {});
  slots_[requestId] = std::make_shared<Slot>();
  for (const auto& [id, slot] : pending)
    slot->settle(std::nullopt, QString::fromUtf8(id == requestId ? texts_.alreadyWaiting : texts_.replaced));
}

QCoro::Task<Answer> AiAgentRequestHub::wait(QString requestId) {
  const auto it = slots_.find(requestId);
  if (it == slots_.end()) throw std::runtime_error(texts_.nothingWaiting);
  const std::shared_ptr<Slot> slot = it->second;
  const common::Lifetime::Guard alive = lifetime_.guard();
  std::exception_ptr failure;
  Answer value;
  try {
    value = co_await deadline_.wait(slot);
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.alive() && retention_ == AiAgentSlotRetention::untilWaitEnds) {
    const auto current = slots_.find(requestId);
    if (current != slots_.end() && current->second == slot) slots_.erase(current);
  }
  if (failure) std::rethrow_exception(failure);
  co_return value;
}

void AiAgentRequestHub::complete(const QString& requestId, Answer result) {
  const auto it = slots_.find(requestId);
  if (it == slots_.end() || !it->second->open()) {
    logLateResult(texts_.what, requestId);
    if (it != slots_.end() && retention_ == AiAgentSlotRetention::untilSettled) slots_.erase(it);
    return;
  }
  settle(it, std::move(result), {});
}

void AiAgentRequestHub::fail(const QString& requestId, const QString& error) {
  if (const auto it = slots_.find(requestId); it != slots_.end()) settle(it, std::nullopt, error);
}

void AiAgentRequestHub::settle(std::map<QString, std::shared_ptr<Slot>>::iterator it, std::optional<Answer> result,
                               QString error) {
  const std::shared_ptr<Slot> slot = it->second;
  if (retention_ == AiAgentSlotRetention::untilSettled) slots_.erase(it);
  slot->settle(std::move(result), std::move(error));
}

void AiAgentRequestHub::cancel() {
  const auto pending = std::exchange(slots_, {});
  for (const auto& [id, slot] : pending) slot->settle(std::nullopt, QString::fromUtf8(texts_.cancelled));
}

AiAgentVisualTranslationHub::AiAgentVisualTranslationHub(std::chrono::milliseconds waitLimit, common::DelayScheduler* timers)
    : AiAgentRequestHub({"可视化翻译任务已被新的任务替换", "可视化翻译任务已被新的任务替换", "没有正在等待结果的可视化翻译任务",
                         "可视化翻译任务已取消", "等待可视化翻译结果超时（300 秒）", "a visual translation result"},
                        AiAgentSlotRetention::untilSettled, waitLimit, timers) {}

QCoro::Task<void> AiAgentVisualCancellationHub::cancel() {
  if (!hook_) co_return;
  const Hook hook = hook_;
  try {
    co_await hook();
  } catch (const std::exception&) {
    // Stopping the agent goes on whether or not the other windows heard of it.
  }
}

}  // namespace app

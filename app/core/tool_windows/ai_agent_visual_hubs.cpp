#include "app/core/tool_windows/ai_agent_visual_hubs.h"

#include <stdexcept>
#include <utility>

#include "common/timeout.h"

namespace app {

using common::Json;

namespace {

// Waits for a slot's value at most `limit`; throws the slot's failure or the time-out.
template <class T>
QCoro::Task<T> waitForAiAgentSlot(std::shared_ptr<AiAgentHubSlot<T>> slot, std::chrono::milliseconds limit) {
  const auto waitFor = [](std::shared_ptr<AiAgentHubSlot<T>> s) -> QCoro::Task<void> { co_await s->done.wait(); };
  co_await common::withTimeout(waitFor(slot), limit);
  if (!slot->value) throw std::runtime_error(slot->error.toStdString());
  co_return std::as_const(*slot->value);  // a plain lvalue would be moved out of the shared slot
}

}  // namespace

template <class T>
void AiAgentSingleSlotHub<T>::begin() {
  const std::shared_ptr<AiAgentHubSlot<T>> previous = std::exchange(slot_, std::make_shared<AiAgentHubSlot<T>>());
  if (previous) previous->settle(std::nullopt, QString::fromUtf8(texts_.alreadyWaiting));
}

template <class T>
QCoro::Task<T> AiAgentSingleSlotHub<T>::wait() {
  if (!slot_) throw std::runtime_error(texts_.nothingWaiting);
  const std::shared_ptr<AiAgentHubSlot<T>> slot = slot_;
  std::exception_ptr failure;
  std::optional<T> value;
  try {
    value = co_await waitForAiAgentSlot(slot, waitLimit_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (slot_ == slot) slot_.reset();
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*value);
}

template <class T>
void AiAgentSingleSlotHub<T>::complete(T value) {
  if (const std::shared_ptr<AiAgentHubSlot<T>> slot = std::exchange(slot_, nullptr)) slot->settle(std::move(value), {});
}

template <class T>
void AiAgentSingleSlotHub<T>::fail(const QString& error) {
  if (const std::shared_ptr<AiAgentHubSlot<T>> slot = std::exchange(slot_, nullptr)) slot->settle(std::nullopt, error);
}

template class AiAgentSingleSlotHub<ToolTransfer>;
template class AiAgentSingleSlotHub<Json>;

AiAgentVisualCaptureHub::AiAgentVisualCaptureHub(std::chrono::milliseconds waitLimit)
    : AiAgentSingleSlotHub({"已有一个可视化截图任务正在等待确认", "没有正在等待确认的可视化截图任务", "可视化截图任务已取消"},
                           waitLimit) {}

AiAgentVisualColorHub::AiAgentVisualColorHub(std::chrono::milliseconds waitLimit)
    : AiAgentSingleSlotHub({"已有一个可视化取色任务正在等待结果", "没有正在等待结果的可视化取色任务", "可视化取色任务已取消"},
                           waitLimit) {}

void AiAgentVisualTranslationHub::begin(const QString& requestId) {
  // Waiters resume inside settle(); settle a copy of the map.
  const auto pending = std::exchange(slots_, {});
  slots_[requestId] = std::make_shared<Slot>();
  for (const auto& [id, slot] : pending) slot->settle(std::nullopt, QString::fromUtf8("可视化翻译任务已被新的任务替换"));
}

QCoro::Task<Json> AiAgentVisualTranslationHub::wait(QString requestId) {
  const auto it = slots_.find(requestId);
  if (it == slots_.end()) throw std::runtime_error("没有正在等待结果的可视化翻译任务");
  const std::shared_ptr<Slot> slot = it->second;
  std::exception_ptr failure;
  Json value;
  try {
    value = co_await waitForAiAgentSlot(slot, waitLimit_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (const auto current = slots_.find(requestId); current != slots_.end() && current->second == slot) slots_.erase(current);
  if (failure) std::rethrow_exception(failure);
  co_return value;
}

void AiAgentVisualTranslationHub::complete(const QString& requestId, Json result) {
  const auto it = slots_.find(requestId);
  if (it == slots_.end()) return;
  const std::shared_ptr<Slot> slot = it->second;
  slots_.erase(it);
  slot->settle(std::move(result), {});
}

void AiAgentVisualTranslationHub::fail(const QString& requestId, const QString& error) {
  const auto it = slots_.find(requestId);
  if (it == slots_.end()) return;
  const std::shared_ptr<Slot> slot = it->second;
  slots_.erase(it);
  slot->settle(std::nullopt, error);
}

void AiAgentVisualTranslationHub::cancel() {
  const auto pending = std::exchange(slots_, {});
  for (const auto& [id, slot] : pending) slot->settle(std::nullopt, QString::fromUtf8("可视化翻译任务已取消"));
}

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

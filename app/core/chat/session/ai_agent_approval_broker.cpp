#include "app/core/chat/session/ai_agent_approval_broker.h"

#include <QTimer>

#include <utility>

namespace app {
namespace {

QCoro::Task<void> forgetOnAnswer(AiApprovalAnswer answer, common::CancelToken token, int callbackId) {
  auto answered = answer.wait();
  co_await answered;
  token.removeCallback(callbackId);
}

}  // namespace

QCoro::Task<bool> AiApprovalAnswer::wait() const {
  const auto state = state_;
  co_await state->done.wait();  // an awaiter, not a task: nothing to name
  co_return state->allowed;
}

void AiApprovalAnswer::complete(bool allowed) const {
  if (state_->done.isSet()) return;
  state_->allowed = allowed;
  state_->done.set();
}

AiAgentApprovalBroker::AiAgentApprovalBroker(const common::Clock& clock) : clock_(clock) {}

AiAgentApprovalBroker::~AiAgentApprovalBroker() {
  dispose();
  *alive_ = false;
}

std::shared_ptr<void> AiAgentApprovalBroker::subscribe(Listener listener) {
  const int id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  if (!unheard_.empty()) QTimer::singleShot(0, this, [this] { deliverUnheard(); });
  std::weak_ptr<bool> alive = alive_;
  return std::shared_ptr<void>(nullptr, [this, id, alive](void*) {
    if (alive.expired()) return;
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
  });
}

QCoro::Task<bool> AiAgentApprovalBroker::request(AiAgentToolCall call, AiAgentToolDefinition definition,
                                                 common::CancelToken cancellation) {
  const AiApprovalAnswer answer = enqueue(call, definition, cancellation);
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  auto answered = answer.wait();
  co_return co_await answered;
}

AiApprovalAnswer AiAgentApprovalBroker::enqueue(const AiAgentToolCall& call, const AiAgentToolDefinition& definition,
                                                common::CancelToken cancellation) {
  AiApprovalAnswer answer;
  if (disposed_) {
    answer.complete(false);
    return answer;
  }
  const QString id = call.id + QLatin1Char('-') + QString::number(clock_.wallMicros());
  pending_.insert_or_assign(id, answer);
  std::weak_ptr<bool> alive = alive_;
  const int callback = cancellation.onCancel([this, id, alive](const QString&) {
    if (!alive.expired()) resolve(id, false);
  });
  if (answer.isComplete()) return answer;  // already stopped
  // The callback must not outlive the answer: a later stop would resolve a reused id.
  forgetOnAnswer(answer, cancellation, callback);  // detached
  deliverLater(AiAgentApprovalRequest{id, call, definition, answer});
  return answer;
}

void AiAgentApprovalBroker::deliverLater(const AiAgentApprovalRequest& request) {
  QTimer::singleShot(0, this, [this, request] { deliver(request); });
}

void AiAgentApprovalBroker::deliver(const AiAgentApprovalRequest& request) {
  if (request.answer.isComplete() || disposed_) return;
  // No host at this moment is no answer: the request waits for the next one.
  if (listeners_.empty()) {
    unheard_.push_back(request);
    return;
  }
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener(request);
}

void AiAgentApprovalBroker::deliverUnheard() {
  if (listeners_.empty()) return;
  const auto waiting = std::exchange(unheard_, {});
  for (const AiAgentApprovalRequest& request : waiting) deliver(request);
}

void AiAgentApprovalBroker::handBack(const AiAgentApprovalRequest& request) {
  if (request.answer.isComplete() || !pending_.contains(request.id)) return;
  deliverLater(request);
}

void AiAgentApprovalBroker::resolve(const QString& id, bool allowed) {
  const auto it = pending_.find(id);
  if (it == pending_.end()) return;
  const AiApprovalAnswer answer = it->second;
  pending_.erase(it);
  std::erase_if(unheard_, [&id](const AiAgentApprovalRequest& request) { return request.id == id; });
  answer.complete(allowed);
}

void AiAgentApprovalBroker::dispose() {
  if (disposed_) return;
  disposed_ = true;
  auto pending = std::move(pending_);
  pending_.clear();
  unheard_.clear();
  for (auto& [id, answer] : pending) answer.complete(false);
  listeners_.clear();
}

}  // namespace app

#include "app/core/inference/inference_resource_coordinator.h"

#include <algorithm>

#include <QTimer>

namespace app {

InferenceInvalidArgumentError::InferenceInvalidArgumentError(const QString& name, const QString& message)
    : CodedFailure(TextOnly{}, QStringLiteral("INFERENCE_INVALID_ARGUMENT"),
                   QStringLiteral("Invalid argument (%1): %2").arg(name, message).toStdString()),
      name_(name) {}

InferenceResourceQueueTimeout::InferenceResourceQueueTimeout(const QString& taskKind,
                                                             std::chrono::milliseconds duration)
    : CodedFailure(TextOnly{}, QStringLiteral("INFERENCE_QUEUE_TIMEOUT"),
                   QStringLiteral("Inference resource queue timed out for %1.").arg(taskKind).toStdString()),
      duration_(duration) {}

InferenceResourceCoordinator::~InferenceResourceCoordinator() = default;

QCoro::Task<InferenceResourceLease> InferenceResourceCoordinator::acquire(
    InferencePriority priority, QString taskKind, bool countsTowardCapacity,
    std::optional<std::chrono::milliseconds> timeout) {
  if (taskKind.trimmed().isEmpty()) throw InferenceInvalidArgumentError(QStringLiteral("taskKind"), QStringLiteral("must not be empty"));
  if (timeout && timeout->count() < 0)
    throw InferenceInvalidArgumentError(QStringLiteral("timeout"), QStringLiteral("must not be negative"));

  auto request = std::make_unique<Waiting>();
  request->taskKind = taskKind;
  request->priority = priority;
  request->counts = countsTowardCapacity;
  request->sequence = nextSequence_++;
  request->timeout = timeout;
  const auto delivery = request->delivery;
  if (timeout) {
    request->timer = std::make_unique<QTimer>();
    request->timer->setSingleShot(true);
    QObject::connect(request->timer.get(), &QTimer::timeout,
                     [this, sequence = request->sequence] { expire(sequence); });
    request->timer->start(*timeout);
  }
  waiting_.push_back(std::move(request));
  drain();
  co_return co_await delivery.result();
}

int InferenceResourceCoordinator::activeCounting() const {
  return static_cast<int>(
      std::count_if(active_.begin(), active_.end(), [](const auto& entry) { return entry.second.countsTowardCapacity; }));
}

void InferenceResourceCoordinator::drain() {
  std::sort(waiting_.begin(), waiting_.end(), [](const auto& a, const auto& b) {
    if (a->priority != b->priority) return static_cast<int>(a->priority) < static_cast<int>(b->priority);
    return a->sequence < b->sequence;
  });
  for (;;) {
    const bool slotFree = activeCounting() < kCapacity;
    const auto picked = std::find_if(waiting_.begin(), waiting_.end(),
                                     [slotFree](const auto& request) { return !request->counts || slotFree; });
    if (picked == waiting_.end()) return;
    std::unique_ptr<Waiting> request = std::move(*picked);
    waiting_.erase(picked);
    request->timer.reset();
    InferenceResourceLease lease{QStringLiteral("inference-lease-%1").arg(request->sequence), request->counts,
                                 std::make_shared<const int>(0)};
    active_[lease.id] = lease;
    request->delivery.complete(lease);
  }
}

void InferenceResourceCoordinator::expire(qint64 sequence) {
  const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                  [sequence](const auto& request) { return request->sequence == sequence; });
  if (found == waiting_.end()) return;
  std::unique_ptr<Waiting> request = std::move(*found);
  waiting_.erase(found);
  request->delivery.fail(InferenceResourceQueueTimeout(request->taskKind, *request->timeout));
  // The timer that called us is deleted later, once its signal has returned.
  request->timer.release()->deleteLater();
}

void InferenceResourceCoordinator::release(const InferenceResourceLease& lease) {
  const auto found = active_.find(lease.id);
  if (found == active_.end() || found->second.token != lease.token)
    throw InferenceResourceStateError(
        QStringLiteral("Inference resource lease is not active: %1").arg(lease.id).toStdString());
  active_.erase(found);
  drain();
}

}  // namespace app

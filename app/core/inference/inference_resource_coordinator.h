#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/inference/completion.h"
#include "app/core/inference/inference_execution_plan.h"
#include "common/coded_failure.h"

class QTimer;

namespace app {

// The right to run one piece of native inference. Active while the coordinator's map holds its id
// with this same token.
struct InferenceResourceLease {
  QString id;
  bool countsTowardCapacity = true;
  std::shared_ptr<const int> token;
};

class InferenceInvalidArgumentError : public common::CodedFailure {
 public:
  InferenceInvalidArgumentError(const QString& name, const QString& message);
  const QString& name() const { return name_; }

 private:
  QString name_;
};

class InferenceResourceQueueTimeout : public common::CodedFailure {
 public:
  InferenceResourceQueueTimeout(const QString& taskKind, std::chrono::milliseconds duration);
  std::chrono::milliseconds duration() const { return duration_; }

 private:
  std::chrono::milliseconds duration_;
};

class InferenceResourceStateError : public common::CodedFailure {
 public:
  explicit InferenceResourceStateError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("INFERENCE_RESOURCE_STATE"), text) {}
};

// The one native-inference slot of an engine: leases by priority, then arrival order.
class InferenceResourceCoordinator {
 public:
  static constexpr int kCapacity = 1;

  InferenceResourceCoordinator() = default;
  ~InferenceResourceCoordinator();
  InferenceResourceCoordinator(const InferenceResourceCoordinator&) = delete;
  InferenceResourceCoordinator& operator=(const InferenceResourceCoordinator&) = delete;

  QCoro::Task<InferenceResourceLease> acquire(InferencePriority priority, QString taskKind,
                                              bool countsTowardCapacity = true,
                                              std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // Throws InferenceResourceStateError for a lease that is not active.
  void release(const InferenceResourceLease& lease);

  bool isIdle() const { return active_.empty() && waiting_.empty(); }
  int waitingCount() const { return static_cast<int>(waiting_.size()); }

 private:
  struct Waiting {
    QString taskKind;
    InferencePriority priority;
    bool counts;
    qint64 sequence;
    Completion<InferenceResourceLease> delivery;
    std::optional<std::chrono::milliseconds> timeout;
    std::unique_ptr<QTimer> timer;
  };

  void drain();
  void expire(qint64 sequence);
  int activeCounting() const;

  qint64 nextSequence_ = 0;
  std::vector<std::unique_ptr<Waiting>> waiting_;
  std::map<QString, InferenceResourceLease> active_;
};

}  // namespace app

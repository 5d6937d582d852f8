#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "app/core/inference/completion.h"
#include "app/core/inference/inference_execution_plan.h"
#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/inference/inference_worker_wire.h"
#include "common/clock.h"

namespace app {

class InferenceWorkerTransport;

enum class InferenceWorkerState { starting, running, stopping, stopped };

// Runs the inference worker as a child process and speaks its JSON-lines protocol: hello, generations,
// request deadlines, reply matching, time-outs, and a fresh process after any failure.
class InferenceWorkerSupervisor {
 public:
  struct Options {
    std::chrono::milliseconds helloTimeout{10'000};
    std::chrono::milliseconds requestTimeout{120'000};
    std::chrono::milliseconds shutdownGrace{2'000};
    const common::Clock* clock = &common::systemClock();
  };

  InferenceWorkerSupervisor(QString executablePath, InferenceResourceCoordinator& coordinator)
      : InferenceWorkerSupervisor(std::move(executablePath), coordinator, Options{}) {}
  InferenceWorkerSupervisor(QString executablePath, InferenceResourceCoordinator& coordinator, Options options);
  ~InferenceWorkerSupervisor();
  InferenceWorkerSupervisor(const InferenceWorkerSupervisor&) = delete;
  InferenceWorkerSupervisor& operator=(const InferenceWorkerSupervisor&) = delete;

  QCoro::Task<void> start();
  QCoro::Task<InferenceWorkerResult> run(InferenceWorkerPayload payload, InferencePriority priority,
                                         QString requestId, QString taskKind);
  void cancel(const QString& requestId);
  QCoro::Task<void> dispose();

  bool supportsCapability(const QString& name) const;
  std::optional<qint64> processId() const;
  InferenceWorkerState state() const { return state_; }
  qint64 generation() const { return generation_; }
  const QStringList& capabilities() const { return capabilities_; }
  const QString& executablePath() const { return executablePath_; }

 private:
  struct Pending {
    qint64 generation;
    Completion<InferenceWorkerResult> reply;
  };

  QCoro::Task<void> runStart(Completion<bool> startDone);
  void handleLine(const QByteArray& line, qint64 lineGeneration);
  void handleHello(const InferenceWorkerResponse& hello, qint64 lineGeneration);
  void handleExit(InferenceWorkerTransport* transport, qint64 transportGeneration, int code);
  void failProtocol(const QString& message);
  void giveUp(const QString& message, std::exception_ptr error = nullptr);
  void failAllPending(std::exception_ptr error);
  void dropTransport(bool kill);

  QString executablePath_;
  InferenceResourceCoordinator& coordinator_;
  Options options_;
  InferenceWorkerState state_ = InferenceWorkerState::stopped;
  qint64 generation_ = 0;
  QStringList capabilities_;
  InferenceWorkerTransport* transport_ = nullptr;
  std::optional<Completion<bool>> startDone_;
  std::optional<Completion<bool>> hello_;
  bool disposing_ = false;
  std::map<QString, Pending> pending_;
  std::set<QString> inFlight_;
  qint64 cancelSequence_ = 0;
  // The last request line, kept a few seconds for the next one to reuse its pages.
  QByteArray runLine_;
  qint64 runLineUses_ = 0;
  // A dropped worker can exit after the supervisor is gone; its exit watcher checks this first.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace app

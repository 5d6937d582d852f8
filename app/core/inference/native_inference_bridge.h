#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/inference/inference_execution_plan.h"
#include "app/core/inference/inference_worker_supervisor.h"
#include "app/core/inference/native_inference_session.h"

namespace platform {
class BinaryMessenger;
class MethodChannel;
}  // namespace platform

namespace app {

class InferenceResourceCoordinator;

inline constexpr auto kInferenceChannelName = "app.inference";

// The one entry to native ONNX inference. Each load picks a route: the out-of-process worker when
// its program is found and starts, else the host's "app.inference" channel — and once the bridge
// has fallen back to the channel it stays there for the engine's life. One per engine.
class NativeInferenceBridge {
 public:
  struct Options {
    QString hostProgramDirectory;  // where the worker program is looked for
    InferenceWorkerSupervisor::Options supervisor;
    const common::Clock* clock = &common::systemClock();
  };

  NativeInferenceBridge(platform::BinaryMessenger& messenger, InferenceResourceCoordinator& coordinator,
                        Options options);
  ~NativeInferenceBridge();
  NativeInferenceBridge(const NativeInferenceBridge&) = delete;
  NativeInferenceBridge& operator=(const NativeInferenceBridge&) = delete;

  // The task kind "onnx" stands for the plan's own task kind.
  QCoro::Task<std::shared_ptr<NativeInferenceSession>> loadModel(QString path, InferenceExecutionPlan plan,
                                                                 QString modelLabel, InferencePriority priority,
                                                                 QString taskKind);

  std::optional<qint64> workerPid() const;
  bool hostRouteOnly() const { return hostRouteOnly_; }
  // Stops the shared worker (sessions on it fail from then on until a new load restarts it).
  QCoro::Task<void> dispose();

 private:
  // The supervisor to load on, or null for the host route.
  QCoro::Task<std::shared_ptr<InferenceWorkerSupervisor>> chooseRoute();
  void enterHostRouteOnly(const QString& why);

  std::shared_ptr<platform::MethodChannel> channel_;
  InferenceResourceCoordinator& coordinator_;
  Options options_;
  std::shared_ptr<InferenceWorkerSupervisor> supervisor_;
  bool supervisorStarted_ = false;  // the shared supervisor reached running once
  bool hostRouteOnly_ = false;
};

}  // namespace app

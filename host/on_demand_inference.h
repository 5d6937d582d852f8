#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "host/inference_service.h"
#include "platform/engine/binary_messenger.h"

namespace host {

// The "app.inference" channel from the start, its service (ONNX Runtime and llama.cpp, tens of
// libraries) loaded from its module only when a call first comes, or when `preload` asks: a start
// to the tray loads none of it. The module is opened on a thread of its own; calls that come
// meanwhile wait and then reach the service in their order. GUI thread only.
class OnDemandInference : public QObject, public InferenceSlot {
  Q_OBJECT
 public:
  // Opens the module on the loader's thread: its entry, or null with the failure set.
  using Opener = std::function<InferenceServiceFactory(const QString& modulePath, QString* failure)>;

  // `open` defaults to dlopen and the module's entry.
  OnDemandInference(QString modulePath, bool (*cpuGuardInForce)(), int logicalProcessors, Opener open = {});
  ~OnDemandInference() override;

  void setUp(platform::BinaryMessenger& messenger, QWidget* window) override;
  // Calls still waiting for the module get the shutdown answers the service gives its own.
  void tearDown() override;
  // Starts opening the module, once, if no call has yet.
  void preload() override;
  bool loaded() const { return service_ != nullptr; }

  std::size_t jobsUnderWay() const { return service_ ? service_->jobsUnderWay() : 0; }
  bool waitForJobs(std::chrono::milliseconds limit) const { return !service_ || service_->waitForJobs(limit); }

 private:
  void opened(InferenceServiceFactory factory, const QString& failure);
  void answerWaiting(const char* onnxCode, const char* translationCode, const QString& message);

  QString modulePath_;
  Opener open_;
  bool (*cpuGuardInForce_)();
  int logicalProcessors_;
  QPointer<platform::BinaryMessenger> messenger_;
  QPointer<QWidget> window_;
  std::unique_ptr<InferenceService> service_;
  std::thread opening_;
  bool openStarted_ = false;
  QString failure_;  // why the module could not be opened
  std::vector<std::pair<QByteArray, platform::BinaryReply>> waiting_;
};

}  // namespace host

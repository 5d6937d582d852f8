#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/plugins/secure_storage/secret_lane.h"

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace platform {

struct SecretServiceCall;

// Runs libsecret's asynchronous calls one at a time on a GLib loop of its own thread. The
// thread never blocks, so each call's deadline (counted from when it was asked for) fires even
// while the Secret Service or its unlock prompt never answers: the call then ends with an error
// and is abandoned, and the next one starts. Closing ends every open call with an error at once;
// an abandoned libsecret call that answers later finds nothing to settle.
class SecretServiceLane : public SecretLane {
 public:
  explicit SecretServiceLane(std::chrono::milliseconds timeout);
  ~SecretServiceLane() override;  // stops the loop (it never waits on D-Bus) and joins its thread
  SecretServiceLane(const SecretServiceLane&) = delete;
  SecretServiceLane& operator=(const SecretServiceLane&) = delete;

  QFuture<SecureStorageResult> submit(Operation operation, const QString& key, const QString& value,
                                      std::chrono::steady_clock::time_point deadline) override;

 private:
  using CallPtr = std::shared_ptr<SecretServiceCall>;
  friend struct SecretServiceCallbacks;

  // Loop-thread side.
  void enqueue(const CallPtr& call);
  void startNext();
  void finished(const CallPtr& call);

  std::chrono::milliseconds timeout_;
  GMainContext* context_;
  GMainLoop* loop_;
  std::vector<CallPtr> queue_;  // loop thread only
  CallPtr current_;             // loop thread only
  std::mutex openMutex_;
  std::vector<std::weak_ptr<SecretServiceCall>> open_;  // every call not yet settled, for closing
  std::thread thread_;
};

}  // namespace platform

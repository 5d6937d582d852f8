#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/plugins/secure_storage/secure_storage.h"

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace platform {

struct SecretServiceCall;

// Runs libsecret's asynchronous calls one at a time on a GLib loop of its own thread. The
// thread never blocks, so each call's deadline (counted from when it was asked for) fires even
// while the Secret Service or its unlock prompt never answers: the call then ends with an error
// and is abandoned, and the next one starts. Closing ends every open call with an error at once;
// an abandoned libsecret call that answers later finds nothing to settle.
class SecretServiceLane {
 public:
  enum class Operation { read, write, remove };

  explicit SecretServiceLane(std::chrono::milliseconds timeout);
  ~SecretServiceLane();  // stops the loop (it never waits on D-Bus) and joins its thread
  SecretServiceLane(const SecretServiceLane&) = delete;
  SecretServiceLane& operator=(const SecretServiceLane&) = delete;

  // `value` is only used by write and is wiped once handed to libsecret.
  QFuture<SecureStorageResult> submit(Operation operation, const QString& key, const QString& value = {});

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

#include "platform/plugins/secure_storage/secure_storage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPromise>
#include <QTimer>

#include <dlfcn.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/plugins/secure_storage/secret_lane.h"

namespace platform {

namespace {

QFuture<SecureStorageResult> failedCall(const QString& error) {
  SecureStorageResult result;
  result.error = error;
  return QtFuture::makeReadyFuture(result);
}

// The module beside this library.
QString modulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&failedCall), &info) == 0 || info.dli_fname == nullptr) {
    return QString::fromLatin1(kSecretLaneModule);
  }
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QLatin1Char('/') +
         QString::fromLatin1(kSecretLaneModule);
}

const char* verb(SecretLane::Operation operation) {
  switch (operation) {
    case SecretLane::Operation::read: return "read";
    case SecretLane::Operation::write: return "write";
    case SecretLane::Operation::remove: return "delete";
  }
  return "use";
}

}  // namespace

// Opens the module once, on a thread of its own; calls made meanwhile wait in order and go to the
// lane as soon as it exists, each with the deadline it got when it was made.
struct SecureStorage::Opener {
  struct Waiting {
    SecretLane::Operation operation;
    QString key;
    QString value;
    std::chrono::steady_clock::time_point deadline;
    std::shared_ptr<QPromise<SecureStorageResult>> promise;
  };

  explicit Opener(std::chrono::milliseconds timeout) : timeout(timeout) {}
  ~Opener() {
    if (thread.joinable()) thread.join();
    // Settles the calls still open, without waiting on the Secret Service.
    lane.reset();
  }

  // With `mutex` held.
  void startOpening() {
    if (opening) return;
    opening = true;
    thread = std::thread([this] { open(); });
  }

  void open() {
    QString failure;
    SecretLane* made = nullptr;
    // Never closed: GObject types registered by libsecret cannot be unloaded.
    if (void* module = ::dlopen(modulePath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL)) {
      if (auto entry = reinterpret_cast<OpenSecretLane>(::dlsym(module, kOpenSecretLaneSymbol))) {
        made = entry(timeout.count());
      } else {
        failure = QString::fromLocal8Bit(::dlerror());
      }
    } else {
      failure = QString::fromLocal8Bit(::dlerror());
    }
    std::lock_guard lock(mutex);
    lane.reset(made);
    if (!lane) openFailure = failure.isEmpty() ? QStringLiteral("no lane was made") : failure;
    for (Waiting& call : std::exchange(waiting, {})) {
      if (!lane) {
        SecureStorageResult result;
        result.error = failureText(call.operation, call.key);
        call.promise->addResult(result);
        call.promise->finish();
        continue;
      }
      lane->submit(call.operation, call.key, call.value, call.deadline)
          .then(QtFuture::Launch::Sync, [promise = call.promise](const SecureStorageResult& result) {
            promise->addResult(result);
            promise->finish();
          });
    }
  }

  QString failureText(SecretLane::Operation operation, const QString& key) const {
    return QStringLiteral("secure storage could not %1 \"%2\": the Secret Service (D-Bus org.freedesktop.secrets) "
                          "module cannot be loaded: %3")
        .arg(QLatin1String(verb(operation)), key, openFailure);
  }

  QFuture<SecureStorageResult> submit(SecretLane::Operation operation, const QString& key, const QString& value) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::lock_guard lock(mutex);
    if (lane) return lane->submit(operation, key, value, deadline);
    if (!openFailure.isEmpty()) return failedCall(failureText(operation, key));
    auto promise = std::make_shared<QPromise<SecureStorageResult>>();
    promise->start();
    waiting.push_back({operation, key, value, deadline, promise});
    startOpening();
    return promise->future();
  }

  const std::chrono::milliseconds timeout;
  std::mutex mutex;
  bool opening = false;
  std::unique_ptr<SecretLane> lane;
  QString openFailure;
  std::vector<Waiting> waiting;
  std::thread thread;
};

SecureStorage::SecureStorage(QObject* parent) : SecureStorage(kDefaultTimeout, parent) {}

SecureStorage::SecureStorage(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), timeout_(timeout), opener_(std::make_shared<Opener>(timeout)) {
  // Ready before the first call a user is likely to make, yet off the start.
  if (QCoreApplication::instance() != nullptr) {
    // Weak: the store's end must end its calls at once, not when the timer object goes.
    QTimer::singleShot(kOpenDelay, this, [weak = std::weak_ptr<Opener>(opener_)] {
      if (const std::shared_ptr<Opener> opener = weak.lock()) {
        std::lock_guard lock(opener->mutex);
        opener->startOpening();
      }
    });
  }
}

SecureStorage::~SecureStorage() = default;

QFuture<SecureStorageResult> SecureStorage::submit(int operation, const QString& key, const QString& value) {
  if (key.isEmpty()) return failedCall(QStringLiteral("secure storage keys must not be empty"));
  return opener_->submit(static_cast<SecretLane::Operation>(operation), key, value);
}

QFuture<SecureStorageResult> SecureStorage::read(const QString& key) {
  return submit(int(SecretLane::Operation::read), key, {});
}

QFuture<SecureStorageResult> SecureStorage::write(const QString& key, const QString& value) {
  return submit(int(SecretLane::Operation::write), key, value);
}

QFuture<SecureStorageResult> SecureStorage::remove(const QString& key) {
  return submit(int(SecretLane::Operation::remove), key, {});
}

}  // namespace platform

// GLib uses "signals" as a member name, so libsecret must come before Qt's keyword macros.
#include <libsecret/secret.h>

#include "platform/plugins/secure_storage/secure_storage.h"

#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// A locked collection makes libsecret wait for an unlock prompt that may never come
// (no prompter in the session); give up after this long instead of hanging forever.
constexpr std::chrono::seconds kSecretServiceTimeout{20};

// Cancels the call it guards when it outlives the time-out.
class CancelAfter {
 public:
  explicit CancelAfter(std::chrono::seconds timeout)
      : cancellable_(g_cancellable_new()), watchdog_([this, timeout] {
          std::unique_lock lock(mutex_);
          if (!finished_.wait_for(lock, timeout, [this] { return done_; })) g_cancellable_cancel(cancellable_);
        }) {}
  ~CancelAfter() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    finished_.notify_one();
    watchdog_.join();
    g_object_unref(cancellable_);
  }
  GCancellable* cancellable() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  std::thread watchdog_;
};

const SecretSchema* schema() {
  static const QByteArray name = SecureStorage::schemaName().toUtf8();
  static const SecretSchema value = {
      name.constData(),
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &value;
}

SecureStorageResult failure(const char* operation, const QString& key, GError* error) {
  SecureStorageResult result;
  const QString reason = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)
                             ? QStringLiteral("no answer within %1 s (is the keyring locked?)")
                                   .arg(kSecretServiceTimeout.count())
                             : QString::fromUtf8(error->message);
  result.error = QStringLiteral("secure storage could not %1 \"%2\": the Secret Service (D-Bus org.freedesktop.secrets) "
                                "failed: %3")
                     .arg(QLatin1String(operation), key, reason);
  g_error_free(error);
  return result;
}

SecureStorageResult emptyKey() {
  SecureStorageResult result;
  result.error = QStringLiteral("secure storage keys must not be empty");
  return result;
}

}  // namespace

SecureStorage::SecureStorage(QObject* parent) : QObject(parent) { worker_.setMaxThreadCount(1); }

SecureStorage::~SecureStorage() { worker_.waitForDone(); }

QFuture<SecureStorageResult> SecureStorage::read(const QString& key) {
  if (key.isEmpty()) return QtFuture::makeReadyFuture(emptyKey());
  return QtConcurrent::run(&worker_, [key]() {
    const QByteArray k = key.toUtf8();
    GError* error = nullptr;
    const CancelAfter deadline(kSecretServiceTimeout);
    gchar* secret = secret_password_lookup_sync(schema(), deadline.cancellable(), &error, "key", k.constData(), nullptr);
    if (error) return failure("read", key, error);
    SecureStorageResult result;
    result.ok = true;
    if (secret) {
      result.value = QString::fromUtf8(secret);
      secret_password_free(secret);
    }
    return result;
  });
}

QFuture<SecureStorageResult> SecureStorage::write(const QString& key, const QString& value) {
  if (key.isEmpty()) return QtFuture::makeReadyFuture(emptyKey());
  return QtConcurrent::run(&worker_, [key, value]() {
    const QByteArray k = key.toUtf8();
    const QByteArray label = QStringLiteral("Tolvane: %1").arg(key).toUtf8();
    QByteArray v = value.toUtf8();
    GError* error = nullptr;
    const CancelAfter deadline(kSecretServiceTimeout);
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                       v.constData(), deadline.cancellable(), &error, "key", k.constData(), nullptr);
    if (error) {
      v.fill('\0');
      return failure("write", key, error);
    }
    SecureStorageResult result;
    result.ok = stored;
    v.fill('\0');
    if (!result.ok) {
      result.error = QStringLiteral("secure storage could not write \"%1\": the Secret Service refused it").arg(key);
    }
    return result;
  });
}

QFuture<SecureStorageResult> SecureStorage::remove(const QString& key) {
  if (key.isEmpty()) return QtFuture::makeReadyFuture(emptyKey());
  return QtConcurrent::run(&worker_, [key]() {
    const QByteArray k = key.toUtf8();
    GError* error = nullptr;
    const CancelAfter deadline(kSecretServiceTimeout);
    secret_password_clear_sync(schema(), deadline.cancellable(), &error, "key", k.constData(), nullptr);
    if (error) return failure("delete", key, error);
    SecureStorageResult result;
    result.ok = true;
    return result;
  });
}

}  // namespace platform

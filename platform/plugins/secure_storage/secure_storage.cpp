// GLib uses "signals" as a member name, so libsecret must come before Qt's keyword macros.
#include <libsecret/secret.h>

#include "platform/plugins/secure_storage/secure_storage.h"

#include <QtConcurrent/QtConcurrentRun>

namespace platform {

namespace {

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
  result.error = QStringLiteral("secure storage could not %1 \"%2\": the Secret Service (D-Bus org.freedesktop.secrets) "
                                "failed: %3")
                     .arg(QLatin1String(operation), key, QString::fromUtf8(error->message));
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
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "key", k.constData(), nullptr);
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
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                       v.constData(), nullptr, &error, "key", k.constData(), nullptr);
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
    secret_password_clear_sync(schema(), nullptr, &error, "key", k.constData(), nullptr);
    if (error) return failure("delete", key, error);
    SecureStorageResult result;
    result.ok = true;
    return result;
  });
}

}  // namespace platform

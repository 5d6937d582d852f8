#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <optional>

namespace platform {

struct SecureStorageResult {
  bool ok = false;
  std::optional<QString> value;  // read: the stored text, nullopt when the key holds nothing
  QString error;                 // what failed and why; empty when ok
};

// Text secrets by key in the Secret Service (libsecret over the D-Bus session bus), in the
// default collection. Calls run one at a time on a worker thread, so the GUI thread never
// waits on D-Bus or on an unlock prompt, and each call sees the effect of the ones before it.
// There is no fallback: without a Secret Service every call fails and says so.
class SecureStorage : public QObject {
  Q_OBJECT

 public:
  // Items are stored under this schema with the attribute "key".
  static QString schemaName() { return QStringLiteral("app.tolvane.SecureStorage"); }

  explicit SecureStorage(QObject* parent = nullptr);
  ~SecureStorage() override;  // waits for calls in flight

  QFuture<SecureStorageResult> read(const QString& key);
  QFuture<SecureStorageResult> write(const QString& key, const QString& value);
  QFuture<SecureStorageResult> remove(const QString& key);  // removing an absent key succeeds

 private:
  QThreadPool worker_;
};

}  // namespace platform

#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace platform {

struct SecureStorageResult {
  bool ok = false;
  std::optional<QString> value;  // read: the stored text, nullopt when the key holds nothing
  QString error;                 // what failed and why; empty when ok
};

class SecretLane;

// Text secrets by key in the Secret Service (libsecret over the D-Bus session bus), in the
// default collection. Calls run one at a time, in call order, off the GUI thread, so each call
// sees the effect of the ones before it. A locked keyring whose unlock prompt nobody answers
// makes libsecret wait for ever: every call therefore ends by its time-out (counted from the
// call) with an error, and destroying the store ends the calls still open at once.
// There is no fallback: without a Secret Service every call fails and says so. libsecret comes
// with a module of its own, opened on a thread at the first call or a few seconds after the store
// is made, so a program start does not load it.
class SecureStorage : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{20000};

  // Items are stored under this schema with the attribute "key".
  static QString schemaName() { return QStringLiteral("app.tolvane.SecureStorage"); }

  explicit SecureStorage(QObject* parent = nullptr);
  explicit SecureStorage(std::chrono::milliseconds timeout, QObject* parent = nullptr);
  ~SecureStorage() override;  // never waits on the Secret Service

  QFuture<SecureStorageResult> read(const QString& key);
  QFuture<SecureStorageResult> write(const QString& key, const QString& value);
  QFuture<SecureStorageResult> remove(const QString& key);  // removing an absent key succeeds

  // The module is opened this long after the store is made, unless a call came first: after the
  // program's start, and apart from the inference runtimes' own opening, which shares the loader.
  static constexpr std::chrono::milliseconds kOpenDelay{3000};

 private:
  struct Opener;
  QFuture<SecureStorageResult> submit(int operation, const QString& key, const QString& value);

  std::chrono::milliseconds timeout_;
  std::shared_ptr<Opener> opener_;
};

}  // namespace platform

#pragma once

#include <memory>

#include <QString>

#include "common/coded_failure.h"

namespace app {

class ModelInstallLockError : public common::CodedFailure {
 public:
  explicit ModelInstallLockError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("MODEL_INSTALL_LOCK_FAILED"), text) {}
};

// The exclusive lock on a model folder's ".install.lock" that installs, uninstalls and the legacy
// migration hold; it fails at once when another holder, in this process or another, has it.
class ModelInstallLock {
 public:
  // Creates the model folder when missing. Throws ModelInstallLockError when the folder or file
  // cannot be made or the lock is held elsewhere.
  static std::unique_ptr<ModelInstallLock> acquire(const QString& modelDir);

  ~ModelInstallLock();
  ModelInstallLock(const ModelInstallLock&) = delete;
  ModelInstallLock& operator=(const ModelInstallLock&) = delete;

  const QString& path() const { return path_; }
  // Unlocks, closes, and creates ".install.lock" again when it was deleted meanwhile. Idempotent;
  // throws ModelInstallLockError when unlocking fails (the handle is closed anyway).
  void release();

 private:
  ModelInstallLock(QString path, int fd) : path_(std::move(path)), fd_(fd) {}
  QString path_;
  int fd_;
};

}  // namespace app

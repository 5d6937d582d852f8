#include "app/core/models/registry/model_install_lock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace app {
namespace {

TEST(ModelInstallLock, ExclusiveUntilReleasedAndRecreatedAfterDeletion) {
  QTemporaryDir root;
  const QString modelDir = root.filePath("ocr_ppocrv6-small");
  auto lock = ModelInstallLock::acquire(modelDir);
  EXPECT_TRUE(QFile::exists(modelDir + "/.install.lock")) << "the folder and lock file are created";
  EXPECT_THROW(ModelInstallLock::acquire(modelDir), ModelInstallLockError);
  // Another process sees the same lock.
  EXPECT_EQ(QProcess::execute("flock", {"-n", modelDir + "/.install.lock", "true"}), 1);

  // The lock file deleted while held (an uninstall emptying the folder) comes back on release.
  QFile::remove(lock->path());
  lock->release();
  EXPECT_TRUE(QFile::exists(modelDir + "/.install.lock")) << "release puts the lock file back";
  lock->release();  // idempotent
  EXPECT_EQ(QProcess::execute("flock", {"-n", modelDir + "/.install.lock", "true"}), 0);
  EXPECT_NO_THROW(ModelInstallLock::acquire(modelDir));
}

TEST(ModelInstallLock, FolderThatCannotBeMadeIsAnError) {
  QTemporaryDir root;
  QFile file(root.filePath("plain-file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_THROW(ModelInstallLock::acquire(root.filePath("plain-file/model")), ModelInstallLockError);
}

}  // namespace
}  // namespace app

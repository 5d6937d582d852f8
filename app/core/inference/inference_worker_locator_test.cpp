#include "app/core/inference/inference_worker_locator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace app {
namespace {

class LocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qunsetenv(kInferenceWorkerEnvironmentVariable);
  }
  void TearDown() override { qunsetenv(kInferenceWorkerEnvironmentVariable); }
  QString make(const QString& relative, bool executable = true) {
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFile::setPermissions(path, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           : QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(LocatorTest, SubFolderBeforeBesideTheHost) {
  EXPECT_FALSE(findInferenceWorkerProgram(dir.path()));
  const QString beside = make("tolvane_inference_worker");
  EXPECT_EQ(findInferenceWorkerProgram(dir.path()), beside);
  const QString nested = make("inference_worker/tolvane_inference_worker");
  EXPECT_EQ(findInferenceWorkerProgram(dir.path()), nested);
  QFile::remove(nested);
  make("inference_worker/tolvane_inference_worker", false);
  EXPECT_EQ(findInferenceWorkerProgram(dir.path()), beside) << "a file that cannot run is skipped";
}

TEST_F(LocatorTest, EnvironmentOnlyAsAnAbsoluteExecutablePath) {
  const QString beside = make("tolvane_inference_worker");
  const QString custom = make("custom/worker");
  const QString plain = make("custom/not-executable", false);
  const std::pair<QString, QString> cases[] = {
      {custom, custom},
      {"custom/worker", beside},  // relative: ignored
      {plain, beside},
      {dir.filePath("custom"), beside},  // a folder
      {dir.filePath("missing"), beside},
  };
  for (const auto& [value, expected] : cases) {
    qputenv(kInferenceWorkerEnvironmentVariable, value.toUtf8());
    EXPECT_EQ(findInferenceWorkerProgram(dir.path()), expected) << value.toStdString();
  }
}

}  // namespace
}  // namespace app

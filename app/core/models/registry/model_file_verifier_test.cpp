#include "app/core/models/registry/model_file_verifier.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/crypto.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

QCoro::Task<std::vector<bool>> both(QCoro::Task<bool> a, QCoro::Task<bool> b) {
  std::vector<bool> results;
  results.push_back(co_await a);
  results.push_back(co_await b);
  co_return results;
}

class VerifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("model.onnx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    content = QByteArray(3 * 1024 * 1024 + 17, 'm');
    file.write(content);
    file.close();
    digest = common::sha256Hex(content);
  }

  QTemporaryDir dir;
  QString path;
  QByteArray content;
  QString digest;
  ModelFileVerifier verifier;
};

TEST_F(VerifierTest, ChecksAndDigests) {
  struct Case {
    const char* name;
    QString path;
    QString sha;
    qint64 size;
    bool expected;
  };
  const qint64 size = content.size();
  const Case cases[] = {
      {"exact", path, digest, size, true},
      {"upper-case digest", path, digest.toUpper(), size, true},
      {"size not given", path, digest, 0, true},
      {"negative size skips the test", path, digest, -1, true},
      {"wrong size", path, digest, size + 1, false},
      {"wrong digest", path, QString(64, 'a'), size, false},
      {"folder", dir.path(), digest, 0, false},
      {"missing", dir.filePath("missing"), digest, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(common::waitForTask(verifier.verifyModelFile(c.path, c.sha, c.size)), c.expected) << c.name;

  EXPECT_EQ(common::waitForTask(verifier.digestFile(path)), (ModelFileDigest{size, digest}));
  EXPECT_FALSE(common::waitForTask(verifier.digestFile(dir.path())));
  EXPECT_FALSE(common::waitForTask(verifier.digestFile(dir.filePath("missing"))));
}

TEST_F(VerifierTest, IdenticalPendingRequestsShareOneHash) {
  auto first = verifier.verifyModelFile(path, digest, content.size());
  // "." and ".." spell the same file.
  auto second = verifier.verifyModelFile(dir.path() + "/./sub/../model.onnx", digest.toUpper(), content.size());
  EXPECT_EQ(common::waitForTask(both(std::move(first), std::move(second))),
            (std::vector<bool>{true, true}));
  EXPECT_EQ(verifier.hashesStarted(), 1);

  EXPECT_TRUE(common::waitForTask(verifier.verifyModelFile(path, digest, content.size())));
  EXPECT_EQ(verifier.hashesStarted(), 2) << "finished requests are not remembered";

  // Different expectations are different checks.
  auto a = verifier.verifyModelFile(path, digest, content.size());
  auto b = verifier.verifyModelFile(path, digest, 0);
  EXPECT_EQ(common::waitForTask(both(std::move(a), std::move(b))), (std::vector<bool>{true, true}));
  EXPECT_EQ(verifier.hashesStarted(), 4);
}

TEST_F(VerifierTest, FailedRequestDoesNotStopTheQueue) {
  auto failing = verifier.digestFile(dir.filePath("missing"));
  auto next = verifier.verifyModelFile(path, digest, content.size());
  EXPECT_FALSE(common::waitForTask(std::move(failing)));
  EXPECT_TRUE(common::waitForTask(std::move(next)));
}

TEST_F(VerifierTest, RewrittenFileIsHashedAgain) {
  EXPECT_TRUE(common::waitForTask(verifier.verifyModelFile(path, digest, 0)));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("x");
  file.close();
  EXPECT_FALSE(common::waitForTask(verifier.verifyModelFile(path, digest, 0)));
  EXPECT_EQ(common::waitForTask(verifier.digestFile(path))->sha256, common::sha256Hex(content + "x"));
}

}  // namespace
}  // namespace app

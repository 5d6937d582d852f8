#include "app/core/models/registry/model_registry.h"
#include "app/core/models/registry/model_file_verifier.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "app/core/models/registry/model_install_lock.h"
#include "common/crypto.h"
#include "common/wait_for_task.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using common::waitForTask;

const QByteArray kDet = "detector weights";
const QByteArray kRec = "recogniser weights";

class ModelRegistryTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    manifest = {"ocr/test",
                "v1",
                {{"https://x/det", common::sha256Hex(kDet), kDet.size(), "det.onnx", {}},
                 {"https://x/rec", common::sha256Hex(kRec).toUpper(), kRec.size(), "sub/rec.onnx", {}}},
                "Apache-2.0",
                {"ocr"}};
  }
  QString model(const QString& relative = {}) { return dir.filePath("ocr_test/" + relative); }
  void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  void installFiles(const char* version = "v1") {
    put(model(QString(version) + "/det.onnx"), kDet);
    put(model(QString(version) + "/sub/rec.onnx"), kRec);
    put(model("current.json"), QByteArray("{\"version\":\"") + version + "\",\"id\":\"ocr/test\"}");
  }
  ModelInstallSnapshot inspect() { return waitForTask(registry.inspect(manifest)); }
  ModelInstallSnapshot inspectFast() { return waitForTask(registry.inspectFast(manifest)); }

  QTemporaryDir dir;
  ModelRegistryCaches caches;
  ModelFileVerifier verifier;
  ModelRegistry registry{dir.path(), caches, verifier};
  LocalModelManifest manifest;
};

TEST_F(ModelRegistryTest, AnIntactVersionIsInstalledAndItsFolderReturned) {
  put(model("v0/det.onnx.part"), "partial");
  EXPECT_EQ(inspect().state, ModelInstallState::notInstalled);
  installFiles();
  const auto snapshot = inspect();
  EXPECT_EQ(snapshot.state, ModelInstallState::installed);
  EXPECT_EQ(snapshot.version, "v1");
  EXPECT_EQ(waitForTask(registry.installedDir(manifest)), model("v1"));
  EXPECT_EQ(inspectFast().state, ModelInstallState::installed);
}

TEST_F(ModelRegistryTest, EachBrokenInstallationGivesItsMessage) {
  const struct {
    const char* name;
    std::function<void(ModelRegistryTest&)> breakIt;
    const char* message;
    std::optional<QString> version;
  } cases[] = {
      {"empty version", [](auto& t) { t.put(t.model("current.json"), R"({"version":""})"); }, "current.json 缺少 version",
       std::nullopt},
      {"array", [](auto& t) { t.put(t.model("current.json"), "[1]"); },
       "安装状态读取失败：current.json is not a JSON object", std::nullopt},
      {"other version", [](auto& t) { t.put(t.model("current.json"), R"({"version":"v0"})"); }, "安装版本不匹配",
       QString("v0")},
      {"missing file", [](auto& t) { QFile::remove(t.model("v1/sub/rec.onnx")); }, "缺少文件 sub/rec.onnx",
       QString("v1")},
      {"wrong size", [](auto& t) { t.put(t.model("v1/det.onnx"), "short"); }, "文件大小校验失败 det.onnx",
       QString("v1")},
  };
  for (const auto& c : cases) {
    installFiles();
    caches.failures.clear();
    c.breakIt(*this);
    const auto snapshot = inspect();
    EXPECT_EQ(snapshot.state, ModelInstallState::failed) << c.name;
    EXPECT_EQ(snapshot.error, QString(c.message)) << c.name;
    EXPECT_EQ(snapshot.version, c.version) << c.name;
  }
}

TEST_F(ModelRegistryTest, AChecksumFailureStaysForTheQuickCheckUntilAFullCheckPasses) {
  installFiles();
  put(model("v1/sub/rec.onnx"), QByteArray(kRec).replace('r', 'R'));
  EXPECT_EQ(inspectFast().state, ModelInstallState::installed);  // sizes only
  EXPECT_EQ(inspect().error, "文件校验失败 sub/rec.onnx");
  put(model("v1/sub/rec.onnx"), kRec);
  EXPECT_EQ(inspectFast().error, "文件校验失败 sub/rec.onnx");
  EXPECT_FALSE(waitForTask(registry.installedFast(manifest)));
  EXPECT_EQ(inspect().state, ModelInstallState::installed);
  EXPECT_EQ(inspectFast().state, ModelInstallState::installed);
}

TEST_F(ModelRegistryTest, PointerRecoveryRunsBeforeTheCheck) {
  installFiles();
  QFile::rename(model("current.json"), model("current.json.tmp"));
  put(model("current.json.bak"), R"({"version":"v0","id":"ocr/test"})");
  EXPECT_EQ(inspectFast().state, ModelInstallState::installed);
  EXPECT_TRUE(QFile::exists(model("current.json")));
  EXPECT_FALSE(QFile::exists(model("current.json.tmp")));
  EXPECT_FALSE(QFile::exists(model("current.json.bak")));

  // Nothing valid to restore from: files stay and the broken pointer is reported.
  put(model("current.json"), "{broken");
  put(model("current.json.bak"), "{also broken");
  EXPECT_EQ(inspect().state, ModelInstallState::failed);
  EXPECT_TRUE(QFile::exists(model("current.json.bak")));
}

TEST_F(ModelRegistryTest, QuickCheckIgnoresTheLengthOfUnsizedFilesAndTheKeyFollowsChanges) {
  manifest.artifacts[0].size = 0;
  installFiles();
  put(model("v1/det.onnx"), "another length entirely");
  const auto first = waitForTask(registry.installedFast(manifest));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->directory, model("v1"));
  EXPECT_TRUE(first->key.startsWith("v1|det.onnx:23:"));
  QThread::msleep(5);  // a later modification time
  QFile file(model("v1/sub/rec.onnx"));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
  file.close();
  EXPECT_NE(waitForTask(registry.installedFast(manifest))->key, first->key);
}

class Small100RegistryTest : public ModelRegistryTest {
 protected:
  void SetUp() override {
    ModelRegistryTest::SetUp();
    manifest.id = "translation/core/small100-int8";
    manifest.modelVersion = QString(40, 'c');
  }
  QString legacy(const QString& relative = {}) { return dir.filePath("translation_small100-int8/" + relative); }
  void putLegacy(const QString& version) {
    put(legacy(manifest.modelVersion + "/det.onnx"), kDet);
    put(legacy(manifest.modelVersion + "/sub/rec.onnx"), kRec);
    put(legacy("current.json"), ("{\"id\":\"translation/small100-int8\",\"version\":\"" + version + "\"}").toUtf8());
  }
  QByteArray pointer() {
    QFile file(legacy("current.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

TEST_F(Small100RegistryTest, TheEarlierFolderServesUntilTheCurrentOneExists) {
  EXPECT_EQ(registry.modelDir(manifest.id), dir.filePath("translation_core_small100-int8"));
  QDir().mkpath(legacy());
  EXPECT_EQ(registry.modelDir(manifest.id), dir.filePath("translation_small100-int8"));
  QDir().mkpath(dir.filePath("translation_core_small100-int8"));
  EXPECT_EQ(registry.modelDir(manifest.id), dir.filePath("translation_core_small100-int8"));
}

TEST_F(Small100RegistryTest, ALegacyPointerIsRewrittenWhenItsFilesCheckOut) {
  putLegacy(manifest.modelVersion);
  EXPECT_EQ(inspect().state, ModelInstallState::installed);
  EXPECT_EQ(pointer(), ("{\"version\":\"" + manifest.modelVersion + "\",\"id\":\"translation/core/small100-int8\"}").toUtf8());
}

TEST_F(Small100RegistryTest, ALegacyPointerThatCannotMoveReportsWhy) {
  putLegacy("old-version");
  const QByteArray before = pointer();
  auto snapshot = inspectFast();
  EXPECT_EQ(snapshot.error, "旧版轻量模型版本与当前清单不匹配，请重新下载。");
  EXPECT_EQ(snapshot.version, manifest.modelVersion);
  EXPECT_EQ(pointer(), before);

  putLegacy(manifest.modelVersion);
  put(legacy(manifest.modelVersion + "/sub/rec.onnx"), "tampered weights!!");
  EXPECT_EQ(inspect().error, "旧版轻量模型文件校验失败：sub/rec.onnx。");

  manifest.artifacts[1].relativePath = "../escape.onnx";
  EXPECT_EQ(inspect().error, "旧版轻量模型清单包含无效文件路径。");

  // An install holding the folder's lock makes the migration fail without waiting.
  const auto lock = ModelInstallLock::acquire(legacy());
  EXPECT_EQ(inspect().error, "旧版轻量模型迁移失败，请检查模型目录后重试。");
}

}  // namespace
}  // namespace app

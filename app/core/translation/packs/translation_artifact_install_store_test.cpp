// The pack store on real pack folders with the real file verifier, and the session migration.
#include "app/core/translation/packs/translation_artifact_install_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/translation/packs/translation_session_messages.h"
#include "app/core/translation/packs/translation_runtime_files.h"
#include "common/wait_for_task.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {

inline void PrintTo(const TranslationArtifactInstallSnapshot& s, std::ostream* out) {
  *out << "{state " << static_cast<int>(s.state) << ", version " << s.version.value_or("(none)").toStdString()
       << ", code " << s.failureCode.value_or("(none)").toStdString() << "}";
}

namespace {

using common::Json;
using common::waitForTask;
using State = TranslationArtifactInstallState;
using Snapshot = TranslationArtifactInstallSnapshot;

const QString kGemma = QStringLiteral("translation/translategemma-4b-q4");
const QString kHy18 = QStringLiteral("translation/hy-mt2-1.8b-q4");

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TranslationArtifactMetadata artifactFor(const QByteArray& content) {
  TranslationArtifactMetadata artifact;
  artifact.artifactId = QStringLiteral("model.gguf");
  artifact.revision = QString(40, QLatin1Char('a'));
  artifact.sha256 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
  artifact.bytes = content.size();
  artifact.license = QStringLiteral("apache-2.0");
  artifact.inputOutputContract = QStringLiteral("gguf");
  artifact.internationalUrl = QStringLiteral("https://example.org/model.gguf");
  artifact.chinaUrl = QStringLiteral("https://example.cn/model.gguf");
  return artifact;
}

class PackStoreTest : public ::testing::Test {
 protected:
  PackStoreTest() : store_(root_.path(), verifier_, std::make_shared<TranslationPackFailureMemory>()) {}

  void installPack(const QString& modelId, const QByteArray& current, const QByteArray& content = kContent,
                   const QString& version = QStringLiteral("v1")) {
    writeFile(QDir(store_.directoryFor(modelId)).filePath(QStringLiteral("current.json")), current);
    writeFile(QDir(store_.directoryFor(modelId)).filePath(version + QStringLiteral("/model.gguf")), content);
  }
  Snapshot fast(const QString& modelId, std::optional<TranslationArtifactMetadata> artifact = artifactFor(kContent)) {
    return waitForTask(store_.inspectFast(std::move(artifact), modelId));
  }
  Snapshot full(const QString& modelId, std::optional<QString> expected = std::nullopt,
                std::optional<TranslationArtifactMetadata> artifact = artifactFor(kContent)) {
    return waitForTask(store_.inspect(std::move(artifact), std::move(expected), modelId));
  }

  static inline const QByteArray kContent = "gguf bytes";
  QTemporaryDir root_;
  ModelFileVerifier verifier_;
  TranslationArtifactInstallStore store_;
};

const Snapshot kInstalledV1{State::installed, QStringLiteral("v1"), std::nullopt};
Snapshot corrupted(std::optional<QString> version, const char* code) {
  return {State::corrupted, std::move(version), QString::fromLatin1(code)};
}

TEST_F(PackStoreTest, PackFolderIsTheSafeFormOfTheId) {
  EXPECT_EQ(store_.directoryFor(QStringLiteral("translation/hy-mt2-7b-q4")),
            root_.filePath(QStringLiteral("translation_artifacts/translation_hy-mt2-7b-q4")));
}

TEST_F(PackStoreTest, MissingReleasesAndPacksAreNotInstalled) {
  EXPECT_EQ(fast(kGemma, std::nullopt), (Snapshot{State::notInstalled, std::nullopt, QStringLiteral("artifactNotReleased")}));
  TranslationArtifactMetadata unreleased = artifactFor(kContent);
  unreleased.revision.clear();
  EXPECT_EQ(full(kGemma, std::nullopt, unreleased).failureCode, QStringLiteral("artifactNotReleased"));
  EXPECT_EQ(fast(kGemma), (Snapshot{}));
  EXPECT_EQ(waitForTask(store_.installedDirectory(artifactFor(kContent), std::nullopt, kGemma)), std::nullopt);
}

TEST_F(PackStoreTest, AcceptsAPackWithOnlyAVersionAndAllMatchingMetadata) {
  installPack(kGemma, R"({"version":"v1"})");
  EXPECT_EQ(fast(kGemma), kInstalledV1);
  EXPECT_EQ(full(kGemma, QStringLiteral("v1")), kInstalledV1);
  const TranslationArtifactMetadata artifact = artifactFor(kContent);
  installPack(kGemma, QStringLiteral(R"({"version":"v1","sha256":"%1","bytes":%2})")
                          .arg(artifact.sha256).arg(artifact.bytes).toUtf8());
  EXPECT_EQ(full(kGemma), kInstalledV1);
  EXPECT_EQ(waitForTask(store_.installedDirectory(artifact, std::nullopt, kGemma)),
            QDir(store_.directoryFor(kGemma)).filePath(QStringLiteral("v1")));
}

TEST_F(PackStoreTest, BadCurrentJsonGivesAClearCode) {
  struct Case {
    QByteArray current;
    Snapshot fastSnapshot;
  };
  const std::vector<Case> cases{
      {"[1,2]", corrupted(std::nullopt, "FormatException")},
      {"{not json", corrupted(std::nullopt, "FormatException")},
      {R"({"version":""})", corrupted(QString(), "installMetadataMismatch")},
      {R"({"version":3})", corrupted(std::nullopt, "installMetadataMismatch")},
      {R"({"version":"../../elsewhere"})", corrupted(QStringLiteral("../../elsewhere"), "installMetadataMismatch")},
      {R"({"version":"v1","bytes":"10"})", corrupted(QStringLiteral("v1"), "installMetadataMismatch")},
      {R"({"version":"v1","sha256":"00"})", corrupted(QStringLiteral("v1"), "installMetadataMismatch")},
  };
  for (const Case& c : cases) {
    installPack(kGemma, c.current);
    EXPECT_EQ(fast(kGemma), c.fastSnapshot) << c.current.toStdString();
    EXPECT_EQ(full(kGemma), c.fastSnapshot) << c.current.toStdString();
  }
}

TEST_F(PackStoreTest, RemembersAFailedVerificationUntilAFullCheckPasses) {
  installPack(kGemma, R"({"version":"v1"})", "gguf BYTES");  // same size, other digest
  EXPECT_EQ(fast(kGemma), kInstalledV1) << "the fast check does not hash";
  EXPECT_EQ(full(kGemma), corrupted(QStringLiteral("v1"), "artifactSha256Mismatch"));
  installPack(kGemma, R"({"version":"v1"})");
  EXPECT_EQ(fast(kGemma), corrupted(QStringLiteral("v1"), "artifactSha256Mismatch")) << "remembered";
  EXPECT_EQ(full(kGemma), kInstalledV1);
  EXPECT_EQ(fast(kGemma), kInstalledV1) << "forgotten after a passing check";

  // Another version expected: a mismatch that is not remembered.
  EXPECT_EQ(full(kGemma, QStringLiteral("v2")), corrupted(QStringLiteral("v1"), "installMetadataMismatch"));
  EXPECT_EQ(fast(kGemma), kInstalledV1);

  installPack(kGemma, R"({"version":"v1"})", "short");
  EXPECT_EQ(fast(kGemma), corrupted(QStringLiteral("v1"), "artifactBytesMismatch"));
  installPack(kGemma, R"({"version":"v1"})");
  EXPECT_EQ(fast(kGemma), corrupted(QStringLiteral("v1"), "artifactBytesMismatch")) << "a fast failure is remembered too";
}

TEST_F(PackStoreTest, RuntimeFilesMustFormOneSetInOneFolder) {
  installPack(kHy18, R"({"version":"v1"})");
  EXPECT_EQ(full(kHy18), corrupted(QStringLiteral("v1"), "translationRuntimeFilesMissing"));
  const QDir version(QDir(store_.directoryFor(kHy18)).filePath(QStringLiteral("v1")));
  writeFile(version.filePath(QStringLiteral("a/model.onnx")), "x");
  writeFile(version.filePath(QStringLiteral("a/tokenizer.json")), "x");
  writeFile(version.filePath(QStringLiteral("b/lang_tokens.json")), "x");
  EXPECT_EQ(full(kHy18), corrupted(QStringLiteral("v1"), "translationRuntimeFilesMissing")) << "split over two folders";
  writeFile(version.filePath(QStringLiteral("a/lang_tokens.json")), "x");
  EXPECT_EQ(full(kHy18), kInstalledV1) << "one top folder, as an unpacked archive has";
  EXPECT_EQ(fast(kHy18), kInstalledV1);
}

TEST(TranslationRuntimeFilesTest, SetsByModelId) {
  EXPECT_EQ(TranslationRuntimeFiles::requiredFileSetsFor(QStringLiteral("translation/hy-mt2-1.8b-q4")).size(), 2u);
  EXPECT_EQ(TranslationRuntimeFiles::requiredFileSetsFor(QStringLiteral("translation/core/opencc")).front().size(), 16);
  EXPECT_TRUE(TranslationRuntimeFiles::requiredFileSetsFor(QStringLiteral("translation/other")).empty());
  EXPECT_TRUE(TranslationRuntimeFiles::isPackComplete(QStringLiteral("/nonexistent"), QStringLiteral("translation/other")));
}

TEST(TranslationMigrationTest, UpgradesLanguagesAndIsIdempotent) {
  const Json session{{"sourceLanguage", "zh"},
                     {"targetLanguage", " English "},
                     {"detectedLanguage", "自动检测"},
                     {"detectedLanguageCode", "zh"},
                     {"other", 1}};
  const Json migrated = TranslationMigration::migrateSession(session);
  EXPECT_EQ(migrated, (Json{{"sourceLanguage", "简体中文"},
                            {"targetLanguage", "英语"},
                            {"detectedLanguage", "自动检测"},
                            {"detectedLanguageCode", "zh-Hans"},
                            {"other", 1},
                            {"translationSchema", 2}}));
  EXPECT_EQ(TranslationMigration::migrateSession(migrated), migrated);
  const Json odd = TranslationMigration::migrateSession(
      {{"targetLanguage", "ja"}, {"sourceLanguage", 5}, {"detectedLanguage", "Português"}});
  EXPECT_EQ(odd["targetLanguage"], "ja");
  EXPECT_EQ(odd["sourceLanguage"], 5);
  EXPECT_EQ(odd["detectedLanguage"], "葡萄牙语");
  EXPECT_EQ(TranslationMigration::migrateSession(Json::array()), (Json{{"translationSchema", 2}}));
}

}  // namespace
}  // namespace app

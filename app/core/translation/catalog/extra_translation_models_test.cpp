#include "app/core/translation/catalog/extra_translation_models.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/models/downloads/model_download_failure.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/extra_model_manifests.h"
#include "app/core/models/registry/model_manifest_registry.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/translation_model_manifests.h"
#include "common/crypto.h"
#include "common/wait_for_task.h"
#include "tests/support/http/range_file_server.h"

namespace app {
namespace {

const QString kRevision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
const QString kDigest = QString(64, QLatin1Char('a'));

// The translation wing's reader of its entries, as the program registers it.
const ModelManifestRegistry& translationManifests() {
  static const ModelManifestRegistry registry = [] {
    ModelManifestRegistry translation;
    registerTranslationManifests(translation);
    return translation;
  }();
  return registry;
}

QByteArray fileWith(const QString& models) { return (QStringLiteral(R"({"models": [)") + models + "]}").toUtf8(); }

QString entry(const QString& id, const QString& group, const QString& extra, const QString& files) {
  return QStringLiteral(R"({"id": "%1", "group": "%2", "version": "%3", %4 "files": [%5]})")
      .arg(id, group, kRevision, extra, files);
}

QString file(const QString& path, const QString& url = QStringLiteral("https://mirror.example/f"),
             const QString& sha = kDigest, const QString& size = QStringLiteral("10")) {
  return QStringLiteral(R"({"path": "%1", "size": %2, "sha256": "%3", "url": "%4"})").arg(path, size, sha, url);
}

std::string refusal(const QByteArray& json) {
  try {
    parseExtraModels(json, translationManifests());
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return "taken";
}

TEST(ExtraModelManifests, ModelsOfEveryGroupAreReadWithTheirFilesAndTheirCatalogRuntime) {
  const auto models = parseExtraModels(fileWith(
      entry("ocr/mirror-small", "ocr", R"("title": "镜像 OCR",)",
            file("det.onnx") + "," + file("rec.onnx", "http://127.0.0.1:9/rec", kDigest.toUpper())) +
      "," + entry("semantic/mirror-e5", "search", "", file("onnx/model.onnx")) + "," +
      entry("translation/mirror-hy", "translation", R"("title": "镜像翻译", "basedOn": "translation/hy-mt2-1.8b-q4",)",
            file("model.gguf")) +
      "," + entry("translation/mirror-small100", "translation", R"("basedOn": "translation/core/small100-int8",)",
                  file("encoder_model.onnx") + "," + file("tokenizer.json"))),
      translationManifests());
  ASSERT_EQ(models.size(), 4u);
  EXPECT_EQ(models[0].group, ExtraModel::Group::ocr);
  EXPECT_EQ(models[0].title, "镜像 OCR");
  EXPECT_EQ(models[0].manifest.capabilities, std::set<QString>{"ocr"});
  ASSERT_EQ(models[0].manifest.artifacts.size(), 2u);
  EXPECT_EQ(models[0].manifest.artifacts[1].url, "http://127.0.0.1:9/rec");
  EXPECT_EQ(models[0].manifest.artifacts[1].sha256, kDigest) << "digests compare in lower case";
  EXPECT_EQ(models[0].manifest.artifacts[1].size, 10);
  EXPECT_EQ(models[1].group, ExtraModel::Group::search);
  EXPECT_EQ(models[1].title, "semantic/mirror-e5");
  EXPECT_EQ(models[1].manifest.capabilities, std::set<QString>{"semantic-search"});

  const TranslationModelSpec& gguf = *extraTranslationSpec(models[2]);
  EXPECT_EQ(gguf.modelId(), "translation/mirror-hy");
  EXPECT_EQ(gguf.displayName(), "镜像翻译");
  EXPECT_EQ(gguf.backend(), TranslationBackendKind::llamaCpp);
  EXPECT_EQ(gguf.promptFamily(), TranslationPromptFamily::hyMt2);
  EXPECT_EQ(gguf.profile(), TranslationQualityProfile::regular);
  EXPECT_EQ(gguf.revision(), kRevision);
  EXPECT_EQ(gguf.subtitle(), "0.0 MB · Q4_K_M · HY-MT2-1.8B · 38 个语言项") << "the size is the model's own";
  EXPECT_EQ(gguf.artifact()->sha256, kDigest);
  EXPECT_EQ(gguf.artifact()->bytes, 10);
  EXPECT_TRUE(gguf.isProductionReady()) << "a full digest and an https source make it ready like a catalog model";
  EXPECT_EQ(models[2].manifest.capabilities,
            (std::set<QString>{"translation", "translation-llama-cpp", "translation-prompt-hyMt2"}));
  EXPECT_EQ(extraTranslationSpec(models[3])->backend(), TranslationBackendKind::small100Onnx);
  EXPECT_EQ(models[3].manifest.capabilities, (std::set<QString>{"translation", "translation-onnx"}));
}

TEST(ExtraModelManifests, AnyBadEntryRefusesTheWholeFileSayingWhere) {
  const QString gguf = R"("basedOn": "translation/hy-mt2-1.8b-q4",)";
  const std::vector<std::pair<QByteArray, std::string>> cases = {
      {"not json", "not JSON"},
      {R"({"model": []})", "\"models\" list"},
      {fileWith(entry("ocr/a", "ocr", "", file("x.onnx", "https://h/x", kDigest.left(63)))), "\"sha256\" is not allowed"},
      {fileWith(entry("ocr/a", "ocr", "", file("x.onnx", "https://h/x", ""))), "\"sha256\" must be a non-empty text"},
      {fileWith(entry("ocr/a", "ocr", "", file("x.onnx", "https://h/x", kDigest, "0"))), "\"size\" must be"},
      {fileWith(entry("ocr/a", "ocr", "", file("x.onnx", "https://h/x", kDigest, "\"10\""))), "\"size\" must be"},
      {fileWith(entry("ocr/a", "ocr", "", file("x.onnx", "file:///etc/passwd"))), "http or https"},
      {fileWith(entry("ocr/a", "ocr", "", file("x.onnx", "ftp://h/x"))), "http or https"},
      {fileWith(entry("ocr/a", "ocr", "", file("../x.onnx"))), "\"path\" is not allowed"},
      {fileWith(entry("ocr/a", "ocr", "", file("/etc/x"))), "\"path\" is not allowed"},
      {fileWith(entry("ocr/a", "ocr", "", file("x.onnx") + "," + file("x.onnx"))), "listed twice"},
      {fileWith(entry("ocr/../a", "ocr", "", file("x.onnx"))), "\"id\" is not allowed"},
      {fileWith(entry("plain", "ocr", "", file("x.onnx"))), "\"id\" is not allowed"},
      {fileWith(entry("ocr/a", "speech", "", file("x.onnx"))), "\"group\" must be"},
      {fileWith(entry("ocr/a", "ocr", "", "")), "\"files\" must list"},
      {fileWith(entry("translation/hy-mt2-1.8b-q4", "translation", gguf, file("model.gguf"))), "already taken"},
      {fileWith(entry("ocr/a", "ocr", "", file("x.onnx")) + "," + entry("ocr/a", "ocr", "", file("x.onnx"))), "already taken"},
      {fileWith(entry("translation/a", "translation", "", file("model.gguf"))), "\"basedOn\" must be"},
      {fileWith(entry("translation/a", "translation", R"("basedOn": "translation/none",)", file("model.gguf"))), "names no catalog"},
      {fileWith(entry("translation/a", "translation", gguf, file("weights.gguf"))), "exactly one file"},
      {fileWith(entry("translation/a", "translation", gguf, file("model.gguf", "http://mirror.example/m"))), "https address"},
  };
  for (const auto& [json, expected] : cases) {
    const std::string said = refusal(json);
    EXPECT_NE(said.find(expected), std::string::npos) << json.toStdString() << "\n  said: " << said;
  }
  // A translation model's version names a commit, as the catalog's do.
  QByteArray shortVersion = fileWith(entry("translation/a", "translation", gguf, file("model.gguf")));
  shortVersion.replace(kRevision.toUtf8(), "v1");
  EXPECT_NE(refusal(shortVersion).find("40 lower-case"), std::string::npos);
}

// The program's start: the file is read once, its translation models join the catalog, their
// manifests come from the file, and an install from a loopback server is verified like any other.
TEST(ExtraModelManifests, TheLoadedFileExtendsTheCatalogAndInstallsAreVerified) {
  tolvane::test::RangeFileServer server;
  const QByteArray body("tiny gguf bytes");
  server.setBody("/model.gguf", body);
  server.setBody("/corrupt.gguf", QByteArray(body.size(), 'x'));
  qputenv("TOLVANE_TRANSLATION_TEST_MODE", "1");
  QTemporaryDir dir;
  QFile manifests(dir.filePath("extra.json"));
  ASSERT_TRUE(manifests.open(QIODevice::WriteOnly));
  const QString sha = common::sha256Hex(body);
  const QString size = QString::number(body.size());
  manifests.write(fileWith(entry("translation/local-hy", "translation", R"("basedOn": "translation/hy-mt2-1.8b-q4",)",
                                 file("model.gguf", server.url("/model.gguf"), sha, size)) +
                           "," +
                           entry("translation/local-corrupt", "translation", R"("basedOn": "translation/hy-mt2-1.8b-q4",)",
                                 file("model.gguf", server.url("/corrupt.gguf"), sha, size))));
  manifests.close();
  qputenv(kExtraModelManifestsVariable, manifests.fileName().toUtf8());
  loadExtraModels(translationManifests());
  qputenv(kExtraModelManifestsVariable, "/nonexistent");
  loadExtraModels(translationManifests());  // once per process: nothing changes
  qunsetenv(kExtraModelManifestsVariable);

  ASSERT_EQ(extraModels().size(), 2u);
  const auto spec = TranslationModelCatalog::specForModelId("translation/local-hy");
  ASSERT_TRUE(spec);
  EXPECT_TRUE(spec->isProductionReady());
  EXPECT_EQ(TranslationModelCatalog::candidates().size(), 7u);
  EXPECT_EQ(TranslationModelCatalog::verified().size(), 7u);
  EXPECT_EQ(TranslationModelCatalog::specFor(TranslationQualityProfile::regular).modelId(), "translation/hy-mt2-1.8b-q4");
  EXPECT_EQ(TranslationModelCatalog::selectableModelIdFor(TranslationQualityProfile::regular, QString("translation/local-hy")),
            "translation/local-hy");
  QStringList ids;
  for (const auto& [id, make] : translationFactories()) ids.append(id);
  EXPECT_EQ(ids.size(), 7);
  EXPECT_EQ(ids.back(), "translation/local-corrupt");
  const LocalModelManifest manifest = translationManifest(*spec);
  EXPECT_EQ(manifest.artifacts.front().url, server.url("/model.gguf"));

  ModelFileVerifier verifier;
  ModelRegistryCaches caches;
  const ModelRegistry registry(dir.filePath("models"), caches, verifier);
  ModelInstallTables tables;
  ModelDownloadManager downloads(tables, verifier);
  const QString installed = common::waitForTask(downloads.install(std::nullopt, manifest, registry.modelDir(manifest.id)));
  EXPECT_TRUE(QFile::exists(installed + "/model.gguf")) << installed.toStdString();
  const LocalModelManifest corrupt = *extraManifestFor("translation/local-corrupt");
  try {
    common::waitForTask(downloads.install(std::nullopt, corrupt, registry.modelDir(corrupt.id)));
    ADD_FAILURE() << "a file that does not match its digest was installed";
  } catch (const ModelDownloadFailure& failure) {
    EXPECT_EQ(failure.code(), "integrity");
  }
  EXPECT_FALSE(QFile::exists(registry.modelDir(corrupt.id) + "/current.json"));
  qunsetenv("TOLVANE_TRANSLATION_TEST_MODE");
}

}  // namespace
}  // namespace app

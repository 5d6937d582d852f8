#include "app/core/models/registry/model_manifest_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

const QString kDigest = QString(64, QLatin1Char('a'));

LocalModelManifest manifestOf(const QString& id) { return {id, QStringLiteral("v1"), {}, {}, {}}; }

QByteArray fileWith(const QString& models) { return (QStringLiteral(R"({"models": [)") + models + "]}").toUtf8(); }

QString entry(const QString& id, const QString& group, const QString& extra = {}) {
  return QStringLiteral(R"({"id": "%1", "group": "%2", "version": "v1", %3 "files": [)"
                        R"({"path": "m.onnx", "size": 10, "sha256": "%4", "url": "https://h/m"}]})")
      .arg(id, group, extra, kDigest);
}

std::string refusal(const QByteArray& json, const ModelManifestRegistry& registry) {
  try {
    parseExtraModels(json, registry);
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return "taken";
}

// A domain's reader of the search group: it needs a "tokenizer", keeps it as its own typed value,
// adds a capability and already uses the id "search/built-in".
ExtraModelReader tokenizerReader(std::vector<QString>* takenIds) {
  return {.read = [](const ExtraModelEntry& entry, ExtraModel& model) {
            const QString tokenizer = entry.text("tokenizer");
            if (tokenizer == QLatin1String("bad")) entry.refuse(QStringLiteral("no such tokenizer: ") + tokenizer);
            model.manifest.capabilities.insert(QStringLiteral("tokenizer"));
            model.resolved = tokenizer;
          },
          .ownsId = [](const QString& id) { return id == QLatin1String("search/built-in"); },
          .take = [takenIds](const std::vector<ExtraModel>& models) {
            for (const ExtraModel& model : models) takenIds->push_back(model.manifest.id);
          }};
}

TEST(ModelManifestRegistry, BuiltInsKeepTheirOrderAndEachIdOnce) {
  ModelManifestRegistry registry;
  registry.addBuiltIn("b/second", [] { return manifestOf("b/second"); });
  registry.addBuiltIn("a/first", [] { return manifestOf("a/first"); });
  ASSERT_EQ(registry.builtIns().size(), 2u);
  EXPECT_EQ(registry.builtIns()[0].first, "b/second");
  EXPECT_EQ(registry.manifestFor("a/first")->id, "a/first");
  EXPECT_FALSE(registry.manifestFor("c/unknown")) << "neither built in nor taken from a file";
  EXPECT_THROW(registry.addBuiltIn("a/first", [] { return manifestOf("a/first"); }), std::logic_error);
  registry.setExtraReader(ExtraModel::Group::search, {});
  EXPECT_THROW(registry.setExtraReader(ExtraModel::Group::search, {}), std::logic_error);
}

TEST(ModelManifestRegistry, AGroupsReaderChecksAndCompletesItsEntries) {
  std::vector<QString> takenIds;
  ModelManifestRegistry registry;
  registry.setExtraReader(ExtraModel::Group::search, tokenizerReader(&takenIds));
  const auto models = parseExtraModels(
      fileWith(entry("ocr/plain", "ocr") + "," + entry("search/e5", "search", R"("tokenizer": "wordpiece",)")), registry);
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0].manifest.capabilities, std::set<QString>{"ocr"}) << "a group without a reader";
  EXPECT_FALSE(models[0].resolved.has_value());
  EXPECT_EQ(models[1].manifest.capabilities, (std::set<QString>{"semantic-search", "tokenizer"}));
  EXPECT_EQ(std::any_cast<QString>(models[1].resolved), "wordpiece");

  const std::vector<std::pair<QByteArray, std::string>> cases = {
      {fileWith(entry("search/e5", "search")), "model 0 search/e5: \"tokenizer\" must be a non-empty text"},
      {fileWith(entry("search/e5", "search", R"("tokenizer": "bad",)")), "model 0 search/e5: no such tokenizer: bad"},
      {fileWith(entry("ocr/a", "ocr") + "," + entry("search/built-in", "search", R"("tokenizer": "t",)")),
       "model search/built-in: the id is already taken"},
      {fileWith(entry("search/built-in", "ocr")), "model search/built-in: the id is already taken"},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(refusal(json, registry), expected) << json.toStdString();
  EXPECT_TRUE(takenIds.empty()) << "only a loaded file is taken";
}

// The program's start: the file is read once, its models go to the readers and the registry finds them.
TEST(ModelManifestRegistry, TheLoadedFileIsHandedToTheReadersOnce) {
  std::vector<QString> takenIds;
  ModelManifestRegistry registry;
  registry.setExtraReader(ExtraModel::Group::search, tokenizerReader(&takenIds));
  QTemporaryDir dir;
  QFile file(dir.filePath("extra.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(fileWith(entry("ocr/mirror", "ocr") + "," + entry("search/e5", "search", R"("tokenizer": "t",)")));
  file.close();
  qputenv(kExtraModelManifestsVariable, file.fileName().toUtf8());
  loadExtraModels(registry);
  loadExtraModels(registry);  // once per process: nothing changes
  qunsetenv(kExtraModelManifestsVariable);

  EXPECT_EQ(takenIds, (std::vector<QString>{"ocr/mirror", "search/e5"}));
  ASSERT_EQ(extraModels().size(), 2u);
  EXPECT_EQ(extraManifestsOf(ExtraModel::Group::ocr).size(), 1u);
  EXPECT_EQ(registry.manifestFor("search/e5")->capabilities, (std::set<QString>{"semantic-search", "tokenizer"}));
}

}  // namespace
}  // namespace app

#include "app/core/translation/packs/translation_runtime_files.h"

#include <QDir>
#include <QFileInfo>

#include "app/core/translation/opencc/open_cc_runtime_files.h"

namespace app {

namespace {

bool allFilesIn(const QDir& folder, const QStringList& set) {
  return std::all_of(set.begin(), set.end(), [&](const QString& file) { return QFileInfo(folder.filePath(file)).isFile(); });
}

}  // namespace

std::vector<QStringList> TranslationRuntimeFiles::requiredFileSetsFor(const QString& modelId) {
  const QStringList small100{QStringLiteral("encoder_model.onnx"), QStringLiteral("decoder_model_merged.onnx"),
                             QStringLiteral("tokenizer.json"), QStringLiteral("lang_tokens.json")};
  if (modelId == QLatin1String("translation/core/small100-int8")) return {small100};
  if (modelId == QLatin1String("translation/hy-mt2-1.8b-q4"))
    return {{QStringLiteral("model.onnx"), QStringLiteral("tokenizer.json"), QStringLiteral("lang_tokens.json")}, small100};
  if (modelId == QLatin1String("translation/hy-mt2-7b-q4"))
    return {{QStringLiteral("model.bin"), QStringLiteral("config.json"), QStringLiteral("shared_vocabulary.json"),
             QStringLiteral("spiece.model")}};
  if (modelId == QLatin1String("translation/core/opencc")) return {openCcRuntimeFiles()};
  return {};
}

bool TranslationRuntimeFiles::isSetComplete(const QString& folder, const QStringList& set) {
  const QDir dir(folder);
  if (allFilesIn(dir, set)) return true;
  const QStringList children = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  return std::any_of(children.begin(), children.end(),
                     [&](const QString& child) { return allFilesIn(QDir(dir.filePath(child)), set); });
}

bool TranslationRuntimeFiles::isPackComplete(const QString& folder, const QString& modelId) {
  const std::vector<QStringList> sets = requiredFileSetsFor(modelId);
  return sets.empty() ||
         std::any_of(sets.begin(), sets.end(), [&](const QStringList& set) { return isSetComplete(folder, set); });
}

}  // namespace app

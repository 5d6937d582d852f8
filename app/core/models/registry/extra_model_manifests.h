#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "app/core/models/registry/local_model_manifest.h"
#include "app/core/translation/catalog/translation_model_definition.h"

namespace app {

// Models offered beside the built-in ones (a local mirror, a test server), from the JSON file named
// by TOLVANE_EXTRA_MODEL_MANIFESTS:
//   {"models": [{"id": "translation/my-model", "group": "translation", "version": "<40 hex>",
//                "title": "…", "basedOn": "translation/hy-mt2-1.8b-q4",
//                "files": [{"path": "model.gguf", "size": 123, "sha256": "<64 hex>",
//                           "url": "https://…"}]}]}
// "group" is "ocr", "search" or "translation"; a translation model runs like its "basedOn" catalog
// model (runtime, languages, prompt, profile). Every file needs its size and full digest and is
// verified exactly like a built-in file.
struct ExtraModel {
  enum class Group { ocr, search, translation };
  Group group = Group::translation;
  QString title;
  LocalModelManifest manifest;
  std::optional<TranslationModelSpec> translationSpec;  // translation models only
};

inline constexpr char kExtraModelManifestsVariable[] = "TOLVANE_EXTRA_MODEL_MANIFESTS";

// The file's models in file order. Throws std::invalid_argument saying which entry and field is wrong;
// one bad entry refuses the whole file.
std::vector<ExtraModel> parseExtraModels(const QByteArray& json);

// Reads the file the variable names, once per process (later calls do nothing), and adds its
// translation models to the translation catalog. Call at start, before other threads use the
// catalog. A missing or bad file is logged and adds nothing.
void loadExtraModels();
// What loadExtraModels took (empty before it ran).
const std::vector<ExtraModel>& extraModels();
std::vector<LocalModelManifest> extraManifestsOf(ExtraModel::Group group);
std::optional<LocalModelManifest> extraManifestFor(const QString& modelId);

}  // namespace app

#pragma once

#include <any>
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "app/core/models/registry/local_model_manifest.h"

namespace app {

class ModelManifestRegistry;

// Models offered beside the built-in ones (a local mirror, a test server), from the JSON file named
// by TOLVANE_EXTRA_MODEL_MANIFESTS:
//   {"models": [{"id": "translation/my-model", "group": "translation", "version": "<40 hex>",
//                "title": "…", "basedOn": "translation/hy-mt2-1.8b-q4",
//                "files": [{"path": "model.gguf", "size": 123, "sha256": "<64 hex>",
//                           "url": "https://…"}]}]}
// "group" is "ocr", "search" or "translation"; the domain of a group may check and complete its
// entries through the reader it registers (a translation model runs like its "basedOn" catalog
// model). Every file needs its size and full digest and is verified exactly like a built-in file.
struct ExtraModel {
  enum class Group { ocr, search, translation };
  Group group = Group::translation;
  QString title;
  LocalModelManifest manifest;
  // What the group's reader made of the entry, in its domain's type (a translation model's spec).
  std::any resolved;
};

// One entry of the file as its group's reader sees it, once the fields every entry has are read.
class ExtraModelEntry {
 public:
  // `texts`: the entry's members that are non-empty texts, by key.
  ExtraModelEntry(QHash<QString, QString> texts, QString where) : texts_(std::move(texts)), where_(std::move(where)) {}

  // The field's text; refuses the file when it is missing, empty or no text.
  QString text(const char* key) const;
  // Refuses the whole file, saying which entry and what is wrong.
  [[noreturn]] void refuse(const QString& what) const;

 private:
  QHash<QString, QString> texts_;
  QString where_;
};

// What a domain adds to the reading of its group's entries; each part may be left empty.
struct ExtraModelReader {
  // Checks the entry's own fields and completes the model (capabilities, licence, `resolved`).
  std::function<void(const ExtraModelEntry& entry, ExtraModel& model)> read;
  // True for an id the domain already uses: no extra model of any group may take it.
  std::function<bool(const QString& modelId)> ownsId;
  // The file was taken: every extra model of it, in file order.
  std::function<void(const std::vector<ExtraModel>& models)> take;
};

inline constexpr char kExtraModelManifestsVariable[] = "TOLVANE_EXTRA_MODEL_MANIFESTS";

// The file's models in file order, each read by its group's registered reader. Throws
// std::invalid_argument saying which entry and field is wrong; one bad entry refuses the whole file.
std::vector<ExtraModel> parseExtraModels(const QByteArray& json, const ModelManifestRegistry& registry);

// Reads the file the variable names, once per process (later calls do nothing), and hands the
// models to the registered readers (the translation catalog takes its own). Call at start, before
// other threads use what the readers fill. A missing or bad file is logged and adds nothing.
void loadExtraModels(const ModelManifestRegistry& registry);
// What loadExtraModels took (empty before it ran).
const std::vector<ExtraModel>& extraModels();
std::vector<LocalModelManifest> extraManifestsOf(ExtraModel::Group group);
std::optional<LocalModelManifest> extraManifestFor(const QString& modelId);

}  // namespace app

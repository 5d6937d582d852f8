#include "app/core/models/registry/extra_model_manifests.h"

#include <mutex>
#include <set>
#include <stdexcept>

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include "app/core/models/registry/model_manifest_registry.h"
#include "common/expected.h"
#include "common/json.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {
namespace {

using common::Json;

// Ids and versions become folder names, file paths parts of paths below them: no separators,
// no "." or ".." parts, nothing absolute.
const QRegularExpression kId(QStringLiteral("^[a-z0-9][a-z0-9._-]*(/[a-z0-9][a-z0-9._-]*)+$"));
const QRegularExpression kVersion(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
const QRegularExpression kPath(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]*(/[A-Za-z0-9_][A-Za-z0-9._-]*)*$"));
const QRegularExpression kSha256(QStringLiteral("^[0-9a-f]{64}$"));

[[noreturn]] void refuse(const QString& where, const QString& what) {
  throw std::invalid_argument((where + QStringLiteral(": ") + what).toStdString());
}

[[noreturn]] void refuseNonText(const QString& where, const QString& key) {
  refuse(where, QStringLiteral("\"%1\" must be a non-empty text").arg(key));
}

QString text(const common::JsonField& field, const QString& where) {
  const Json* value = field.value;
  if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) refuseNonText(where, field.keyText());
  return QString::fromStdString(value->get<std::string>());
}

void requireMatch(const QString& value, const QRegularExpression& pattern, const QString& where, const char* key) {
  if (!pattern.match(value).hasMatch())
    refuse(where, QStringLiteral("\"%1\" is not allowed: %2").arg(QLatin1String(key), value));
}

ExtraModel::Group groupOf(const QString& name, const QString& where) {
  if (name == QLatin1String("ocr")) return ExtraModel::Group::ocr;
  if (name == QLatin1String("search")) return ExtraModel::Group::search;
  if (name == QLatin1String("translation")) return ExtraModel::Group::translation;
  refuse(where, QStringLiteral("\"group\" must be \"ocr\", \"search\" or \"translation\", not ") + name);
}

ModelArtifact artifactOf(const Json& file, const QString& where) {
  if (!file.is_object()) refuse(where, QStringLiteral("a file must be an object"));
  ModelArtifact artifact;
  artifact.relativePath = text(common::fieldOf(file, "path"), where);
  requireMatch(artifact.relativePath, kPath, where, "path");
  const QString at = where + QLatin1Char(' ') + artifact.relativePath;
  artifact.sha256 = text(common::fieldOf(file, "sha256"), at).toLower();
  requireMatch(artifact.sha256, kSha256, at, "sha256");
  const auto size = file.find("size");
  if (size == file.end() || !size->is_number_integer() || size->get<qint64>() <= 0)
    refuse(at, QStringLiteral("\"size\" must be a positive whole number of bytes"));
  artifact.size = size->get<qint64>();
  artifact.url = text(common::fieldOf(file, "url"), at);
  const QUrl url(artifact.url, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
    refuse(at, QStringLiteral("\"url\" must be an http or https address: ") + artifact.url);
  return artifact;
}

// The capability every model of the group has; the group's reader may add more.
QString capabilityOf(ExtraModel::Group group) {
  switch (group) {
    case ExtraModel::Group::ocr: return QStringLiteral("ocr");
    case ExtraModel::Group::search: return QStringLiteral("semantic-search");
    case ExtraModel::Group::translation: return QStringLiteral("translation");
  }
  return {};
}

// The object's members that are non-empty texts: what an entry's reader may ask for.
QHash<QString, QString> nonEmptyTexts(const Json& object) {
  QHash<QString, QString> texts;
  for (const auto& [key, value] : object.items()) {
    if (value.is_string() && !value.get_ref<const std::string&>().empty())
      texts.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
  }
  return texts;
}

ExtraModel modelOf(const Json& entry, const QString& where, const ModelManifestRegistry& registry) {
  if (!entry.is_object()) refuse(where, QStringLiteral("a model must be an object"));
  ExtraModel model;
  model.manifest.id = text(common::fieldOf(entry, "id"), where);
  requireMatch(model.manifest.id, kId, where, "id");
  const QString at = where + QLatin1Char(' ') + model.manifest.id;
  model.group = groupOf(text(common::fieldOf(entry, "group"), at), at);
  model.manifest.modelVersion = text(common::fieldOf(entry, "version"), at);
  requireMatch(model.manifest.modelVersion, kVersion, at, "version");
  model.title = entry.contains("title") ? text(common::fieldOf(entry, "title"), at) : model.manifest.id;
  const auto files = entry.find("files");
  if (files == entry.end() || !files->is_array() || files->empty()) refuse(at, QStringLiteral("\"files\" must list at least one file"));
  std::set<QString> paths;
  for (const Json& file : *files) {
    model.manifest.artifacts.push_back(artifactOf(file, at));
    if (!paths.insert(model.manifest.artifacts.back().relativePath).second)
      refuse(at, QStringLiteral("a file is listed twice: ") + model.manifest.artifacts.back().relativePath);
  }
  model.manifest.capabilities = {capabilityOf(model.group)};
  if (const ExtraModelReader* reader = registry.extraReader(model.group); reader && reader->read)
    reader->read(ExtraModelEntry(nonEmptyTexts(entry), at), model);
  return model;
}

std::vector<ExtraModel>& taken() {
  static std::vector<ExtraModel> models;
  return models;
}

}  // namespace

QString ExtraModelEntry::text(const char* key) const {
  const auto found = texts_.constFind(QString::fromUtf8(key));
  if (found == texts_.constEnd()) refuseNonText(where_, QString::fromUtf8(key));
  return *found;
}

void ExtraModelEntry::refuse(const QString& what) const { app::refuse(where_, what); }

std::vector<ExtraModel> parseExtraModels(const QByteArray& json, const ModelManifestRegistry& registry) {
  const auto document = common::parseJsonOrError(std::string_view(json.constData(), static_cast<std::size_t>(json.size())));
  if (!document) refuse(QStringLiteral("the file"), QStringLiteral("not JSON (") + document.error().message + QLatin1Char(')'));
  if (!document->is_object() || !document->contains("models") || !(*document)["models"].is_array())
    refuse(QStringLiteral("the file"), QStringLiteral("must be an object with a \"models\" list"));
  std::vector<ExtraModel> models;
  std::set<QString> ids;
  int index = 0;
  for (const Json& entry : (*document)["models"]) {
    ExtraModel model = modelOf(entry, QStringLiteral("model %1").arg(index++), registry);
    const QString& id = model.manifest.id;
    if (registry.ownsModelId(id) || !ids.insert(id).second)
      refuse(QStringLiteral("model ") + id, QStringLiteral("the id is already taken"));
    models.push_back(std::move(model));
  }
  return models;
}

void loadExtraModels(const ModelManifestRegistry& registry) {
  static std::once_flag once;
  std::call_once(once, [&registry] {
    const QString path = qEnvironmentVariable(kExtraModelManifestsVariable);
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      common::debugLog("models", QStringLiteral("extra model manifests not read from %1: %2").arg(path, file.errorString()));
      return;
    }
    try {
      taken() = parseExtraModels(file.readAll(), registry);
    } catch (const std::invalid_argument& error) {
      common::debugLog("models", QStringLiteral("extra model manifests in %1 refused, none taken: %2")
                                     .arg(path, QString::fromUtf8(error.what())));
      return;
    }
    registry.takeExtraModels(taken());
    common::debugLog("models", QStringLiteral("%1 extra model manifests taken from %2").arg(taken().size()).arg(path));
  });
}

const std::vector<ExtraModel>& extraModels() { return taken(); }

std::vector<LocalModelManifest> extraManifestsOf(ExtraModel::Group group) {
  std::vector<LocalModelManifest> manifests;
  for (const ExtraModel& model : taken())
    if (model.group == group) manifests.push_back(model.manifest);
  return manifests;
}

std::optional<LocalModelManifest> extraManifestFor(const QString& modelId) {
  for (const ExtraModel& model : taken())
    if (model.manifest.id == modelId) return model.manifest;
  return std::nullopt;
}

}  // namespace app

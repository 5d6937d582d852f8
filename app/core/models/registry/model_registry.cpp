#include "app/core/models/registry/model_registry.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_install_lock.h"
#include "app/core/models/registry/model_pointer.h"
#include "common/coded_failure.h"
#include "common/expected.h"
#include "common/json.h"

namespace app {

namespace {

constexpr auto kSmall100Id = "translation/core/small100-int8";
constexpr auto kLegacySmall100Id = "translation/small100-int8";

const QString kMigrationVersionMismatch = QStringLiteral("旧版轻量模型版本与当前清单不匹配，请重新下载。");
const QString kMigrationBadPath = QStringLiteral("旧版轻量模型清单包含无效文件路径。");
const QString kMigrationFailed = QStringLiteral("旧版轻量模型迁移失败，请检查模型目录后重试。");

class ReadError : public common::CodedFailure {
 public:
  explicit ReadError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("MODEL_REGISTRY_READ_FAILED"), text) {}
};

// The pointer file as a JSON object; ReadError when it cannot be read or is not an object.
common::Json readPointerObject(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw ReadError(("cannot read " + path + ": " + file.errorString()).toStdString());
  const QByteArray bytes = file.readAll();
  const auto value = common::parseJsonOrError(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!value) throw ReadError("current.json is not valid JSON: " + value.error().message.toStdString());
  if (!value->is_object()) throw ReadError("current.json is not a JSON object");
  return *value;
}

// The version the pointer names: none when absent, ReadError when it is not a text.
std::optional<QString> pointerVersion(const common::Json& pointer) {
  const auto found = pointer.find("version");
  if (found == pointer.end()) return std::nullopt;
  if (!found->is_string()) throw ReadError("current.json version is not a text");
  return QString::fromStdString(found->get<std::string>());
}

ModelInstallSnapshot failed(const QString& message, std::optional<QString> version = std::nullopt) {
  return {ModelInstallState::failed, message, std::move(version)};
}

// A path inside the version folder, or none for ".", "..", "../x", absolute paths and escapes.
std::optional<QString> containedPath(const QString& versionDir, const QString& relativePath) {
  const QString normalized = QDir::cleanPath(relativePath);
  if (normalized == "." || normalized == ".." || normalized.startsWith("../") || QDir::isAbsolutePath(normalized))
    return std::nullopt;
  const QString base = QDir::cleanPath(QFileInfo(versionDir).absoluteFilePath());
  const QString joined = QDir::cleanPath(base + "/" + normalized);
  if (!joined.startsWith(base + "/")) return std::nullopt;
  return joined;
}

}  // namespace

ModelRegistry::ModelRegistry(QString root, ModelRegistryCaches& caches, ModelFileVerifier& verifier)
    : root_(std::move(root)), caches_(caches), verifier_(verifier) {}

QString ModelRegistry::modelDir(const QString& modelId) const {
  const QDir root(root_);
  const QString folder = root.filePath(modelFolderName(modelId));
  if (modelId == QLatin1String(kSmall100Id) && !QFileInfo(folder).isDir()) {
    const QString legacy = root.filePath(modelFolderName(QLatin1String(kLegacySmall100Id)));
    if (QFileInfo(legacy).isDir()) return legacy;
  }
  return folder;
}

QString ModelRegistry::failureKey(const QString& modelId, const QString& version) const {
  return modelPathKey(root_) + "|" + modelId + "|" + version;
}

ModelInstallSnapshot ModelRegistry::recordFailure(const QString& modelId, const QString& version,
                                                  const QString& message) {
  if (!version.isEmpty()) caches_.failures[failureKey(modelId, version)] = message;
  return failed(message, version);
}

QCoro::Task<ModelRegistry::PointerState> ModelRegistry::readPointer(const LocalModelManifest& manifest) {
  const QString folder = modelDir(manifest.id);
  recoverModelPointer(folder);
  if (const auto message = co_await migrateLegacyId(manifest))
    co_return PointerState{failed(*message, manifest.modelVersion), {}};
  const QString pointer = QDir(folder).filePath(QStringLiteral("current.json"));
  if (!QFile::exists(pointer)) co_return PointerState{ModelInstallSnapshot{}, {}};
  QString version;
  try {
    version = pointerVersion(readPointerObject(pointer)).value_or(QString());
  } catch (const ReadError& error) {
    co_return PointerState{failed(QStringLiteral("安装状态读取失败：") + QString::fromUtf8(error.what())), {}};
  }
  if (version.isEmpty()) co_return PointerState{failed(QStringLiteral("current.json 缺少 version")), {}};
  if (version != manifest.modelVersion)
    co_return PointerState{recordFailure(manifest.id, version, QStringLiteral("安装版本不匹配")), {}};
  co_return PointerState{std::nullopt, version};
}

QCoro::Task<ModelInstallSnapshot> ModelRegistry::inspect(LocalModelManifest manifest) {
  const auto pointer = co_await readPointer(manifest);
  if (pointer.finished) co_return *pointer.finished;
  const QDir versionDir(QDir(modelDir(manifest.id)).filePath(pointer.version));
  for (const auto& artifact : manifest.artifacts) {
    const QString path = versionDir.filePath(artifact.relativePath);
    const QFileInfo info(path);
    if (!info.exists()) co_return recordFailure(manifest.id, pointer.version, "缺少文件 " + artifact.relativePath);
    if (artifact.size > 0 && info.size() != artifact.size)
      co_return recordFailure(manifest.id, pointer.version, "文件大小校验失败 " + artifact.relativePath);
    if (!co_await verifier_.verifyModelFile(path, artifact.sha256, artifact.size))
      co_return recordFailure(manifest.id, pointer.version, "文件校验失败 " + artifact.relativePath);
  }
  caches_.failures.erase(failureKey(manifest.id, pointer.version));
  co_return ModelInstallSnapshot{ModelInstallState::installed, std::nullopt, pointer.version};
}

QCoro::Task<ModelInstallSnapshot> ModelRegistry::inspectFast(LocalModelManifest manifest) {
  const auto pointer = co_await readPointer(manifest);
  if (pointer.finished) co_return *pointer.finished;
  // The quick check reads file status only, on the loop and without waiting, so concurrent
  // inspections cannot interleave inside it.
  if (const auto recorded = caches_.failures.find(failureKey(manifest.id, pointer.version));
      recorded != caches_.failures.end())
    co_return failed(recorded->second, pointer.version);
  const QDir versionDir(QDir(modelDir(manifest.id)).filePath(pointer.version));
  for (const auto& artifact : manifest.artifacts) {
    const QFileInfo info(versionDir.filePath(artifact.relativePath));
    if (!info.exists()) co_return recordFailure(manifest.id, pointer.version, "缺少文件 " + artifact.relativePath);
    if (artifact.size > 0 && info.size() != artifact.size)
      co_return recordFailure(manifest.id, pointer.version, "文件大小校验失败 " + artifact.relativePath);
  }
  co_return ModelInstallSnapshot{ModelInstallState::installed, std::nullopt, pointer.version};
}

QCoro::Task<std::optional<QString>> ModelRegistry::installedDir(LocalModelManifest manifest) {
  const auto snapshot = co_await inspect(manifest);
  if (snapshot.state != ModelInstallState::installed || !snapshot.version) co_return std::nullopt;
  co_return QDir(modelDir(manifest.id)).filePath(*snapshot.version);
}

QCoro::Task<std::optional<FastInstalledModel>> ModelRegistry::installedFast(LocalModelManifest manifest) {
  const auto snapshot = co_await inspectFast(manifest);
  if (snapshot.state != ModelInstallState::installed || !snapshot.version) co_return std::nullopt;
  const QString versionDir = QDir(modelDir(manifest.id)).filePath(*snapshot.version);
  QStringList parts{*snapshot.version};
  for (const auto& artifact : manifest.artifacts) {
    struct stat status {};
    const QByteArray path = QFile::encodeName(QDir(versionDir).filePath(artifact.relativePath));
    if (::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode)) co_return std::nullopt;
    if (artifact.size > 0 && status.st_size != artifact.size) co_return std::nullopt;
    const auto micros = [](const timespec& time) {
      return static_cast<qint64>(time.tv_sec) * 1'000'000 + time.tv_nsec / 1000;
    };
    parts.append(QStringLiteral("%1:%2:%3:%4")
                     .arg(artifact.relativePath)
                     .arg(static_cast<qint64>(status.st_size))
                     .arg(micros(status.st_mtim))
                     .arg(micros(status.st_ctim)));
  }
  co_return FastInstalledModel{versionDir, parts.join('|')};
}

QCoro::Task<std::optional<QString>> ModelRegistry::migrateLegacyId(const LocalModelManifest& manifest) {
  if (manifest.id != QLatin1String(kSmall100Id)) co_return std::nullopt;
  const QString key = modelPathKey(root_) + "|" + manifest.id + "|" + manifest.modelVersion;
  if (const auto running = caches_.legacyMigrations.find(key); running != caches_.legacyMigrations.end()) {
    const auto shared = running->second;
    co_return co_await shared.result();
  }
  Completion<std::optional<QString>> migration;
  caches_.legacyMigrations.emplace(key, migration);
  const auto result = co_await runLegacyMigration(manifest);
  migration.complete(result);
  if (const auto entry = caches_.legacyMigrations.find(key);
      entry != caches_.legacyMigrations.end() && entry->second.sameAs(migration))
    caches_.legacyMigrations.erase(entry);
  co_return result;
}

QCoro::Task<std::optional<QString>> ModelRegistry::runLegacyMigration(LocalModelManifest manifest) {
  const QString folder = modelDir(manifest.id);
  const QString pointerPath = QDir(folder).filePath(QStringLiteral("current.json"));
  if (!QFile::exists(pointerPath)) co_return std::nullopt;
  std::unique_ptr<ModelInstallLock> lock;
  std::optional<QString> result;
  try {
    lock = ModelInstallLock::acquire(folder);
    recoverModelPointer(folder);
    if (!QFile::exists(pointerPath)) co_return std::nullopt;
    const auto pointer = readPointerObject(pointerPath);
    const auto id = pointer.find("id");
    if (id == pointer.end() || !id->is_string() || id->get<std::string>() != kLegacySmall100Id) co_return std::nullopt;
    if (pointerVersion(pointer).value_or(QString()) != manifest.modelVersion) co_return kMigrationVersionMismatch;
    const QString versionDir = QDir(folder).filePath(manifest.modelVersion);
    for (const auto& artifact : manifest.artifacts) {
      const auto path = containedPath(versionDir, artifact.relativePath);
      if (!path) co_return kMigrationBadPath;
      const QFileInfo info(*path);
      if (!info.exists() || (artifact.size > 0 && info.size() != artifact.size) ||
          !co_await verifier_.verifyModelFile(*path, artifact.sha256, artifact.size))
        co_return QStringLiteral("旧版轻量模型文件校验失败：") + artifact.relativePath + QStringLiteral("。");
    }
    switchModelPointer(folder, manifest.modelVersion, manifest.id);
  } catch (const std::exception&) {
    result = kMigrationFailed;
  }
  co_return result;
}

}  // namespace app

#include "app/core/foundation/storage/ai_settings_namespace_migration.h"

#include <QDir>
#include <QFile>

#include <qcoro/qcorofuture.h>

#include <vector>

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "common/json.h"
#include "common/log.h"
#include "common/utf16.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

const char* const kPreferenceKeys[] = {"settings.aiProviders", "settings.aiActiveProvider", "aiChat.provider",
                                       "aiChat.model",         "aiChat.mode",               "aiChat.thinking",
                                       "aiChat.context",       "aiChat.permission",         "aiChat.attachmentMode"};
const QString kApiKeyPrefix = QStringLiteral("settings.ai.apiKey.");

std::optional<common::Json> readJsonObject(const QByteArray& bytes) {
  const auto text = common::decodeUtf8Strict(bytes);
  if (!text) return std::nullopt;
  auto json = common::parseJson(text->toStdString());
  if (!json || !json->is_object()) return std::nullopt;
  return json;
}

}  // namespace

AiSettingsNamespaceMigration::AiSettingsNamespaceMigration(QString supportFolder, QString configFolder,
                                                           InstallationIdentityStore::Unprotect unprotect)
    : support_(std::move(supportFolder)), config_(std::move(configFolder)), unprotect_(std::move(unprotect)) {}

QCoro::Task<void> AiSettingsNamespaceMigration::ensure(Prefs& prefs, SecureSecretStore& secrets) {
  if (!running_) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    running_ = promise->future();
    task_.emplace(run(prefs, secrets, promise));
  }
  QFuture<void> future = *running_;
  co_await future;
  future.waitForFinished();  // rethrows a failure of the marker test
}

QCoro::Task<void> AiSettingsNamespaceMigration::run(Prefs& prefs, SecureSecretStore& secrets,
                                                    std::shared_ptr<QPromise<void>> promise) {
  std::exception_ptr error;
  try {
    co_await migrate(prefs, secrets);
  } catch (...) {
    error = std::current_exception();
  }
  running_.reset();  // a later call starts a new run
  if (error) promise->setException(error);
  promise->finish();
}

QCoro::Task<void> AiSettingsNamespaceMigration::migrate(Prefs& prefs, SecureSecretStore& secrets) {
  const QString marker = QDir(support_).filePath(markerName());
  if (QFileInfo::exists(marker)) co_return;
  if (config_.trimmed().isEmpty()) co_return;
  const QString source = QDir(config_).filePath("com.quorvel/quorvel_app");
  try {
    // Earlier preferences: the same store's file, keys under its prefix.
    std::vector<std::pair<QString, QString>> taken;
    QFile prefsFile(QDir(source).filePath(platform::PreferenceStore::fileName()));
    if (prefsFile.open(QIODevice::ReadOnly)) {
      if (const auto object = readJsonObject(prefsFile.readAll())) {
        for (const char* key : kPreferenceKeys) {
          const auto it = object->find((platform::PreferenceStore::keyPrefix() + key).toStdString());
          if (it == object->end() || !it->is_string()) continue;
          const QString value = QString::fromStdString(it->get<std::string>());
          if (!value.trimmed().isEmpty()) taken.emplace_back(key, value);
        }
      }
    }
    for (const auto& [key, value] : taken) {
      const std::optional<QString> current = co_await prefs.getString(key);
      if (!current || current->trimmed().isEmpty()) co_await prefs.setString(key, value);
    }

    std::vector<std::pair<QString, QString>> secrets_taken;
    QFile secureFile(QDir(source).filePath(InstallationIdentityStore::legacyFileName()));
    if (secureFile.exists()) {
      if (!secureFile.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("无法读取旧版安全存储"));
      const std::optional<QByteArray> plain = unprotect_ ? unprotect_(secureFile.readAll()) : std::nullopt;
      if (!plain || plain->isEmpty()) throw StateError(QStringLiteral("无法读取旧版安全存储"));
      const auto text = common::decodeUtf8Strict(*plain);
      if (!text) throw StateError(QStringLiteral("无法读取旧版安全存储"));
      const auto json = common::parseJson(text->toStdString());
      if (!json) throw StateError(QStringLiteral("无法读取旧版安全存储"));
      if (json->is_object()) {
        for (const auto& [key, value] : json->items()) {
          const QString k = QString::fromStdString(key);
          if (k.startsWith(kApiKeyPrefix) && value.is_string()) {
            secrets_taken.emplace_back(k, QString::fromStdString(value.get<std::string>()));
          }
        }
      }
    }
    for (const auto& [key, value] : secrets_taken) {
      if (value.isEmpty()) continue;
      const std::optional<QString> current = co_await secrets.read(key);
      if (!current || current->isEmpty()) co_await secrets.write(key, value);
    }

    if (!QDir().mkpath(support_)) throw FileSystemError(QStringLiteral("cannot create folder"), support_);
    QFile out(marker);
    const QByteArray content = ("source=" + source + "\n").toUtf8();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size() || !out.flush()) {
      throw FileSystemError(out.errorString(), marker);
    }
  } catch (const std::exception& e) {
    // Values copied so far stay; the next run tries again.
    common::debugLog("settings", QStringLiteral("AI settings migration stopped: %1").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace app

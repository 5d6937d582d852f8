#include "app/core/settings/models/model_install_state_cache.h"

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/json.h"

namespace app {

using common::Json;

namespace {

struct Decoded {
  bool readable = false;  // an object with a "models" object
  bool trusted = false;
  std::map<QString, QString> versions;
};

Decoded decode(const QString& text, const QString& root) {
  Decoded result;
  const Json document = Json::parse(text.toStdString(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) return result;
  const auto models = document.find("models");
  if (models == document.end() || !models->is_object()) return result;
  result.readable = true;
  const auto storedRoot = document.find("root");
  if (storedRoot == document.end() || !storedRoot->is_string() ||
      QString::fromStdString(storedRoot->get<std::string>()) != root)
    return result;
  for (const auto& [id, entry] : models->items()) {
    if (!entry.is_object()) continue;
    const auto state = entry.find("state");
    const auto version = entry.find("version");
    if (state == entry.end() || *state != "installed" || version == entry.end() || !version->is_string()) continue;
    result.versions[QString::fromStdString(id)] = QString::fromStdString(version->get<std::string>());
  }
  result.trusted = true;
  return result;
}

void ensureOpen(const common::Lifetime::Guard& cache) {
  if (!cache.alive()) throw StateError(QStringLiteral("install-state cache closed while its preference was read or written"));
}

}  // namespace

QCoro::Task<bool> ModelInstallStateCache::load(QString root) {
  if (loadedRoot_ && *loadedRoot_ == root) co_return true;
  loadedRoot_ = root;
  versions_.clear();
  QString key = QString::fromLatin1(kModelInstallStateCacheKey);
  const common::Lifetime::Guard alive = lifetime_.guard();
  const std::optional<QString> text = co_await prefs_.getString(std::move(key));
  ensureOpen(alive);
  if (!text || text->isEmpty()) co_return false;
  Decoded decoded = decode(*text, root);
  unreadable_ = !decoded.readable;
  if (unreadable_) unreadableText_ = *text;
  versions_ = std::move(decoded.versions);
  co_return decoded.trusted;
}

QCoro::Task<void> ModelInstallStateCache::replace(QString root, std::map<QString, QString> versions) {
  loadedRoot_ = std::move(root);
  versions_ = std::move(versions);
  co_await write();
}

QCoro::Task<void> ModelInstallStateCache::set(QString root, QString modelId, std::optional<QString> version) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  QCoro::Task<bool> loading = load(root);
  co_await std::move(loading);
  ensureOpen(alive);
  if (version) versions_[modelId] = *version;
  else versions_.erase(modelId);
  co_await write();
}

QCoro::Task<void> ModelInstallStateCache::write() {
  if (unreadableText_) {
    // The damaged text goes aside first, so that rewriting the cache loses nothing.
    QString key = QString::fromLatin1(kModelInstallStateCacheUnreadableKey);
    QString text = *unreadableText_;
    const common::Lifetime::Guard alive = lifetime_.guard();
    if (!co_await prefs_.setString(std::move(key), std::move(text))) co_return;
    ensureOpen(alive);
    unreadableText_.reset();
  }
  Json models = Json::object();
  for (const auto& [id, version] : versions_)
    models[id.toStdString()] = Json{{"state", "installed"}, {"version", version.toStdString()}};
  const Json document{{"schema", 1}, {"root", loadedRoot_.value_or(QString()).toStdString()}, {"models", models}};
  QString key = QString::fromLatin1(kModelInstallStateCacheKey);
  QString text = QString::fromStdString(document.dump());
  co_await prefs_.setString(std::move(key), std::move(text));
}

}  // namespace app

#include "app/core/storage/prefs.h"

#include <qcoro/qcorofuture.h>

#include "app/core/storage/app_errors.h"
#include "common/log.h"
#include "platform/engine/plugin_registrar.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {

Prefs::Prefs(StoreSource source) : source_(std::move(source)) {}

Prefs Prefs::forRegistrar(platform::PluginRegistrar& registrar) {
  return Prefs([&registrar] { return registrar.get<platform::PreferenceStore>(); });
}

platform::PreferenceStore& Prefs::store() {
  if (!store_) {
    store_ = source_ ? source_() : nullptr;
    if (!store_) throw StateError(QStringLiteral("preferenceStoreUnavailable"));
  }
  return *store_;
}

QCoro::Task<std::optional<QString>> Prefs::getString(QString key) { co_return store().getString(key); }

QCoro::Task<std::optional<bool>> Prefs::getBool(QString key) { co_return store().getBool(key); }

QCoro::Task<std::optional<double>> Prefs::getDouble(QString key) { co_return store().getDouble(key); }

QCoro::Task<bool> Prefs::reportWrite(QString key, bool persisted) {
  if (!persisted) {
    common::debugLog("settings", QStringLiteral("preference write of %1 did not reach the file: %2")
                                     .arg(key, store().lastError()));
  }
  co_return persisted;
}

QCoro::Task<bool> Prefs::setString(QString key, QString value) {
  const bool ok = co_await store().setString(key, value);
  co_return co_await reportWrite(key, ok);
}

QCoro::Task<bool> Prefs::setBool(QString key, bool value) {
  const bool ok = co_await store().setBool(key, value);
  co_return co_await reportWrite(key, ok);
}

QCoro::Task<bool> Prefs::setDouble(QString key, double value) {
  const bool ok = co_await store().setDouble(key, value);
  co_return co_await reportWrite(key, ok);
}

QCoro::Task<bool> Prefs::remove(QString key) {
  const bool ok = co_await store().remove(key);
  co_return co_await reportWrite(key, ok);
}

QCoro::Task<void> Prefs::setStringChecked(QString key, QString value) {
  platform::PreferenceStore& prefs = store();
  const bool written = co_await prefs.setString(key, value);
  if (!written) throw StateError(QStringLiteral("preferenceWriteFailed:") + key);
  if (prefs.getString(key) != value) throw StateError(QStringLiteral("preferenceReadbackFailed:") + key);
}

QCoro::Task<void> Prefs::removeChecked(QString key) {
  platform::PreferenceStore& prefs = store();
  const bool existed = prefs.containsKey(key);
  const bool removed = co_await prefs.remove(key);
  if ((existed && !removed) || prefs.containsKey(key)) {
    throw StateError(QStringLiteral("preferenceRemoveFailed:") + key);
  }
}

QCoro::Task<bool> Prefs::reload() {
  QFuture<bool> reloaded = store().reloadInBackground();
  co_return co_await reloaded;
}

}  // namespace app

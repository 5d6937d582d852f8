#include "app/core/foundation/storage/prefs.h"

#include <QPointer>
#include <qcoro/qcorofuture.h>

#include "app/core/foundation/storage/app_errors.h"
#include "common/log.h"
#include "platform/engine/plugin_registrar.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {

namespace {

// A store destroyed with writes in flight still answers them, later: after the answer the store
// is touched only through this pointer, and never the Prefs.
using StoreRef = QPointer<platform::PreferenceStore>;

StateError storeGone() { return StateError(QStringLiteral("preferenceStoreUnavailable")); }

QCoro::Task<bool> reportWrite(StoreRef store, QString key, QFuture<bool> write) {
  const bool persisted = co_await write;
  if (!persisted) {
    common::debugLog("settings", QStringLiteral("preference write of %1 did not reach the file: %2")
                                     .arg(key, store ? store->lastError() : QStringLiteral("the store is gone")));
  }
  co_return persisted;
}

}  // namespace

Prefs::Prefs(StoreSource source) : source_(std::move(source)) {}

Prefs Prefs::forRegistrar(platform::PluginRegistrar& registrar) {
  return Prefs([&registrar] { return registrar.get<platform::PreferenceStore>(); });
}

platform::PreferenceStore& Prefs::store() {
  if (!store_) {
    store_ = source_ ? source_() : nullptr;
    if (!store_) throw storeGone();
  }
  return *store_;
}

QCoro::Task<std::optional<QString>> Prefs::getString(QString key) { co_return store().getString(key); }

QCoro::Task<std::optional<bool>> Prefs::getBool(QString key) { co_return store().getBool(key); }

QCoro::Task<std::optional<double>> Prefs::getDouble(QString key) { co_return store().getDouble(key); }

QCoro::Task<bool> Prefs::setString(QString key, QString value) {
  platform::PreferenceStore& prefs = store();
  co_return co_await reportWrite(&prefs, key, prefs.setString(key, value));
}

QCoro::Task<bool> Prefs::setBool(QString key, bool value) {
  platform::PreferenceStore& prefs = store();
  co_return co_await reportWrite(&prefs, key, prefs.setBool(key, value));
}

QCoro::Task<bool> Prefs::setDouble(QString key, double value) {
  platform::PreferenceStore& prefs = store();
  co_return co_await reportWrite(&prefs, key, prefs.setDouble(key, value));
}

QCoro::Task<bool> Prefs::remove(QString key) {
  platform::PreferenceStore& prefs = store();
  co_return co_await reportWrite(&prefs, key, prefs.remove(key));
}

QCoro::Task<void> Prefs::setStringChecked(QString key, QString value) {
  const StoreRef prefs = &store();
  const bool written = co_await prefs->setString(key, value);
  if (!written) throw StateError(QStringLiteral("preferenceWriteFailed:") + key);
  if (!prefs) throw storeGone();
  if (prefs->getString(key) != value) throw StateError(QStringLiteral("preferenceReadbackFailed:") + key);
}

QCoro::Task<void> Prefs::removeChecked(QString key) {
  const StoreRef prefs = &store();
  const bool existed = prefs->containsKey(key);
  const bool removed = co_await prefs->remove(key);
  if (!prefs) throw storeGone();
  if ((existed && !removed) || prefs->containsKey(key)) {
    throw StateError(QStringLiteral("preferenceRemoveFailed:") + key);
  }
}

QCoro::Task<bool> Prefs::reload() {
  QFuture<bool> reloaded = store().reloadInBackground();
  co_return co_await reloaded;
}

}  // namespace app

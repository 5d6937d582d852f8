#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace platform {
class PreferenceStore;
class PluginRegistrar;
}  // namespace platform

namespace app {

// The engine's gateway to its preferences. Reads come from the engine's copy of the store;
// another engine's writes show after reload(). Writes change one key each: the platform store
// merges by key under its file lock, so keys written by other engines survive. The plain setters
// answer whether the value reached the file (and log when it did not); the checked forms fail.
class Prefs {
 public:
  // Gives the engine's store, or nullptr / throws when it cannot be had; asked again on the
  // next operation until it succeeds.
  using StoreSource = std::function<platform::PreferenceStore*()>;

  explicit Prefs(StoreSource source);
  // The preference plug-in of an engine.
  static Prefs forRegistrar(platform::PluginRegistrar& registrar);

  QCoro::Task<std::optional<QString>> getString(QString key);
  QCoro::Task<std::optional<bool>> getBool(QString key);
  QCoro::Task<std::optional<double>> getDouble(QString key);
  QCoro::Task<bool> setString(QString key, QString value);
  QCoro::Task<bool> setBool(QString key, bool value);
  QCoro::Task<bool> setDouble(QString key, double value);
  QCoro::Task<bool> remove(QString key);

  // Fail with a StateError "preferenceWriteFailed:<key>" / "preferenceReadbackFailed:<key>".
  QCoro::Task<void> setStringChecked(QString key, QString value);
  // Fails with a StateError "preferenceRemoveFailed:<key>".
  QCoro::Task<void> removeChecked(QString key);

  // Re-reads the file; false when it could not be read (the copy stays as it was).
  QCoro::Task<bool> reload();

  platform::PreferenceStore& store();  // obtains the handle; throws StateError when unavailable

 private:
  StoreSource source_;
  platform::PreferenceStore* store_ = nullptr;
};

}  // namespace app

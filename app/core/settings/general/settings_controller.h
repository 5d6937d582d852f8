#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/settings/general/settings_state.h"
#include "common/serial_queue.h"

namespace app {

class DirectoryAccessValidator;
class Prefs;
class WindowsWindowLifecycle;

// Reads every general preference once and offers one setter per setting. Setters that concern
// the host go through the lifecycle client; an engine without the host channel passes none and
// reads start at login as off.
class SettingsController : public QObject {
  Q_OBJECT
 public:
  SettingsController(Prefs& prefs, WindowsWindowLifecycle* host, const DirectoryAccessValidator& validator,
                     QObject* parent = nullptr);
  ~SettingsController() override;

  const SettingsState& state() const { return state_; }
  QCoro::Task<void> load();

  QCoro::Task<bool> setShortcut(QString actionId, QString text);
  QCoro::Task<bool> clearShortcut(QString actionId);
  QCoro::Task<bool> resetShortcut(QString actionId);
  QCoro::Task<void> setSaveHistory(bool value);
  QCoro::Task<bool> setHistoryRootPath(QString path);
  QCoro::Task<void> setThemeMode(AppThemeMode mode);
  QCoro::Task<void> setDarkPalette(AppDarkPalette palette);
  QCoro::Task<void> setThemeId(QString id);
  QCoro::Task<void> setStartupEnabled(bool value);
  QCoro::Task<void> setTrayIconVisible(bool value);
  QCoro::Task<void> setScreenshotBubble(bool value);
  QCoro::Task<void> setScreenshotBubbleConfig(ScreenshotBubbleConfig config);
  QCoro::Task<void> setCaptureSelectionStyle(CaptureSelectionStyle style);
  QCoro::Task<void> setToolWindowTransparencyEnabled(bool value);
  QCoro::Task<bool> setToolWindowOpacity(double value);

  static QString encodeShortcuts(const ShortcutMap& shortcuts);

 signals:
  void stateChanged(const app::SettingsState& state);

 private:
  QCoro::Task<ShortcutMap> loadShortcuts();
  void publish(SettingsState next);
  // Publishes the state with one field changed.
  template <class T, class V>
  void publishField(T SettingsState::*field, V&& value) {
    SettingsState next = state_;
    next.*field = std::forward<V>(value);
    publish(std::move(next));
  }
  void recordError(const QString& actionId, const QString& message);
  void clearError(SettingsState& next, const QString& actionId);
  QCoro::Task<void> storeShortcuts(ShortcutMap shortcuts, QString actionId);
  QCoro::Task<void> applyTrayIconVisible(bool value);

  Prefs& prefs_;
  WindowsWindowLifecycle* host_;
  const DirectoryAccessValidator& validator_;
  SettingsState state_;
  common::SerialQueue trayQueue_;
};

}  // namespace app

#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

class AppSwitch;
class SettingsActionButton;
class SettingsController;
class SettingsRow;
struct SettingsState;

// What the general page uses outside the settings controller.
struct GeneralSettingsServices {
  // The system folder picker; none when the user cancels.
  std::function<QCoro::Task<std::optional<QString>>()> pickFolder;
  // Makes a folder the history's asset root (the history service's root switch); none: the
  // history service is not running and only the setting changes.
  std::function<QCoro::Task<QString>(QString folder)> moveHistoryRoot;
};

// History location, history saving, tray icon and start at login.
class GeneralSettingsPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kDefaultLocation = "应用数据/Tolvane/history/assets";

  GeneralSettingsPage(SettingsController& controller, GeneralSettingsServices services, QWidget* parent = nullptr);

  SettingsRow* locationRow() const { return locationRow_; }
  SettingsActionButton* changeButton() const { return changeButton_; }
  AppSwitch* saveHistorySwitch() const { return saveHistory_; }
  AppSwitch* trayIconSwitch() const { return trayIcon_; }
  AppSwitch* startupSwitch() const { return startup_; }
  bool isChangingLocation() const { return changing_; }

  // The "更改" action: pick, validate and store, then move the history root.
  QCoro::Task<void> changeHistoryLocation();

 private:
  void apply(const SettingsState& state);
  void setChanging(bool changing);
  QCoro::Task<void> changeTrayIcon(bool value);

  SettingsController& controller_;
  GeneralSettingsServices services_;
  SettingsRow* locationRow_;
  SettingsActionButton* changeButton_;
  AppSwitch* saveHistory_;
  AppSwitch* trayIcon_;
  AppSwitch* startup_;
  bool changing_ = false;
};

}  // namespace app

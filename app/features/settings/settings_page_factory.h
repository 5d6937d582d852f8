#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/features/settings/appearance_settings_page.h"
#include "app/features/settings/general_settings_page.h"

namespace platform {
class FileSelector;
}

namespace app {

class ModelSettingsController;
class SettingsController;

// Folder and image choosers of the settings pages on the engine's file selector; none when the
// user cancels or no selector is bound.
std::function<QCoro::Task<std::optional<QString>>()> folderPicker(platform::FileSelector* selector);
std::function<QCoro::Task<std::optional<QString>>()> bubbleImagePicker(platform::FileSelector* selector);

// Builds the settings pages of the main window's routes from the services they use.
struct SettingsPageFactory {
  SettingsController* controller = nullptr;
  GeneralSettingsServices general;
  AppearanceSettingsServices appearance;
  std::function<QWidget*()> accountCard;  // none: the menu shows no header
  std::function<void()> showHistory;       // the history tool window
  // The local models once the models root and its services started; none before.
  std::function<ModelSettingsController*()> modelSettings;
  std::function<QCoro::Task<std::optional<QString>>()> pickModelsRoot;

  QWidget* settingsMenu() const;
  QWidget* generalPage() const;
  QWidget* shortcutsPage() const;
  QWidget* appearancePage() const;
  QWidget* enginesPage() const;  // nullptr while there are no local models
};

}  // namespace app

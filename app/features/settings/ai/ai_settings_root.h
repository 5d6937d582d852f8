#pragma once

#include <QWidget>

#include <memory>

namespace platform {
class SecureStorage;
}

namespace app {

class Prefs;

// The main window's AI settings: one settings controller, one capability controller and the
// stores they use, and the pages built on them.
class AiSettingsRoot {
 public:
  AiSettingsRoot(Prefs& prefs, platform::SecureStorage& storage);
  ~AiSettingsRoot();

  QWidget* aiPage();
  QWidget* capabilitiesPage();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace app

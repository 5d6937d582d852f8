#pragma once

#include <QString>

#include "common/expected.h"

namespace platform::system {

// Start at login through the XDG autostart entry "tolvane.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset).
class Autostart {
 public:
  static QString entryPath();
  // The entry exists and is not hidden; its program path is not compared.
  static bool isEnabled();
  // Writes the entry atomically, starting `programPath` with --background; an
  // existing entry is replaced, so the path follows the program. Error code "autostartWriteFailed".
  static common::Expected<void> enable(const QString& programPath);
  // A missing entry counts as success. Error code "autostartRemoveFailed".
  static common::Expected<void> disable();
  // The Exec value for the program: quoted and escaped per the Desktop Entry spec.
  static QString execLine(const QString& programPath);
};

}  // namespace platform::system

#pragma once

#include <QString>

namespace platform::system {

// Start at login through the XDG autostart entry "tolvane.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset).
class Autostart {
 public:
  static QString entryPath();
  // The entry exists and is not hidden; its program path is not compared.
  static bool isEnabled();
  // Writes the entry atomically, starting `programPath` with --background; an
  // existing entry is replaced, so the path follows the program.
  static bool enable(const QString& programPath, QString* error = nullptr);
  // A missing entry counts as success.
  static bool disable(QString* error = nullptr);
  // The Exec value for the program: quoted and escaped per the Desktop Entry spec.
  static QString execLine(const QString& programPath);
};

}  // namespace platform::system

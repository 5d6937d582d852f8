#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace app {

enum class ShortcutScope { global, captureOverlay };

struct ShortcutDefinition {
  QString id;
  QString label;
  QString description;
  ShortcutScope scope;
  QString defaultHotkey;  // canonical
};

// The fixed table of the nine shortcut actions, in the order of the settings map.
class ShortcutBindings {
 public:
  static const QList<ShortcutDefinition>& definitions();
  static const ShortcutDefinition* definitionFor(const QString& id);
  static bool isGlobal(const QString& id);
  // Each "+"-separated piece shown through its token's display text; unknown pieces unchanged.
  static QString display(const std::optional<QString>& hotkey);
};

}  // namespace app

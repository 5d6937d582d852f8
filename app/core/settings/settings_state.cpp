#include "app/core/settings/settings_state.h"

#include "app/core/settings/shortcut_bindings.h"

namespace app {

ShortcutMap SettingsState::defaultShortcuts() {
  ShortcutMap map;
  for (const ShortcutDefinition& d : ShortcutBindings::definitions()) map.emplace_back(d.id, d.defaultHotkey);
  return map;
}

std::optional<QString> SettingsState::shortcutFor(const QString& actionId) const {
  for (const auto& [id, text] : shortcuts) {
    if (id == actionId) return text;
  }
  return std::nullopt;
}

}  // namespace app

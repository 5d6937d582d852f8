#include "app/core/settings/general/settings_state.h"

#include "app/core/settings/general/shortcut_bindings.h"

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

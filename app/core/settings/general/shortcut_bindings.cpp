#include "app/core/settings/general/shortcut_bindings.h"

#include <QStringList>

#include "app/core/settings/general/hotkey_descriptor.h"

namespace app {

const QList<ShortcutDefinition>& ShortcutBindings::definitions() {
  static const QList<ShortcutDefinition> table = {
      {"capture.start", "开始截图", "在任意应用中唤起截图覆盖层", ShortcutScope::global, "CTRL+0"},
      {"capture.cancel", "取消截图", "退出当前截图覆盖层", ShortcutScope::captureOverlay, "ESC"},
      {"capture.complete", "完成并复制", "完成当前选区并复制到剪贴板", ShortcutScope::captureOverlay, "ENTER"},
      {"capture.copy", "复制截图", "复制当前选区并退出截图", ShortcutScope::captureOverlay, "CTRL+C"},
      {"capture.save", "保存截图", "保存当前选区到截图保存目录", ShortcutScope::captureOverlay, "CTRL+S"},
      {"capture.translate", "翻译", "将当前截图交给翻译窗口", ShortcutScope::captureOverlay, "CTRL+T"},
      {"capture.ai", "AI 问答", "将当前截图交给 AI 问答窗口", ShortcutScope::captureOverlay, "CTRL+Y"},
      {"capture.pin", "贴图", "将当前选区作为贴图打开", ShortcutScope::captureOverlay, "CTRL+P"},
      {"capture.moveSelection", "移动选区", "按住快捷键拖动或移动当前选区", ShortcutScope::captureOverlay, "SPACE"},
  };
  return table;
}

const ShortcutDefinition* ShortcutBindings::definitionFor(const QString& id) {
  for (const ShortcutDefinition& d : definitions()) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

bool ShortcutBindings::isGlobal(const QString& id) {
  const ShortcutDefinition* d = definitionFor(id);
  return d && d->scope == ShortcutScope::global;
}

QString ShortcutBindings::display(const std::optional<QString>& hotkey) {
  if (!hotkey || hotkey->isEmpty()) return {};
  QStringList pieces = hotkey->split(QLatin1Char('+'));
  for (QString& piece : pieces) piece = HotkeyDescriptor::displayFor(piece).value_or(piece);
  return pieces.join(QLatin1Char('+'));
}

}  // namespace app

#include "host/tray_menu_model.h"

#include <QStringList>

#include <utility>

namespace host {

std::array<TrayMenuItem, kTrayMenuRowCount> trayMenuItems() {
  return {{
      {kTrayCommandCapture, TrayIconKind::Capture, QStringLiteral("截图")},
      {kTrayCommandTools, TrayIconKind::Tools, QStringLiteral("工具")},
      {kTrayCommandHistory, TrayIconKind::History, QStringLiteral("历史纪录")},
      {kTrayCommandBubble, TrayIconKind::Bubble, QStringLiteral("截图气泡")},
      {kTrayCommandStartup, TrayIconKind::StartAtLogin, QStringLiteral("开机自启动")},
      {kTrayCommandHideTray, TrayIconKind::HideTray, QStringLiteral("隐藏托盘")},
      {kTrayCommandSettings, TrayIconKind::Settings, QStringLiteral("打开设置")},
      {kTrayCommandExit, TrayIconKind::Exit, QStringLiteral("退出")},
  }};
}

QString trayHotkeyLabel(const QString& hotkeyText) {
  // The names the shortcut settings page uses; letters, digits and F-keys read as they are.
  static const std::pair<const char*, const char*> kNames[] = {
      {"CTRL", "Ctrl"}, {"ALT", "Alt"}, {"SHIFT", "Shift"}, {"WIN", "Win"}, {"ESC", "Esc"}, {"ENTER", "Enter"},
      {"SPACE", "Space"}, {"LEFT", "←"}, {"RIGHT", "→"}, {"UP", "↑"}, {"DOWN", "↓"}, {"TAB", "Tab"},
      {"BACKSPACE", "Backspace"}, {"DELETE", "Delete"}, {"INSERT", "Insert"}, {"HOME", "Home"}, {"END", "End"},
      {"PAGEUP", "PageUp"}, {"PAGEDOWN", "PageDown"}, {"CAPSLOCK", "CapsLock"}, {"NUMLOCK", "NumLock"},
      {"SCROLLLOCK", "ScrollLock"}, {"PRINTSCREEN", "PrintScreen"}, {"PAUSE", "Pause"}, {"MENU", "Menu"},
      {"COMMA", ","}, {"MINUS", "-"}, {"PERIOD", "."}, {"SLASH", "/"}, {"SEMICOLON", ";"}, {"EQUAL", "="},
      {"BRACKETLEFT", "["}, {"BACKSLASH", "\\"}, {"BRACKETRIGHT", "]"}, {"BACKQUOTE", "`"}, {"QUOTE", "'"},
      {"NUMPADADD", "Num+"}, {"NUMPADSUBTRACT", "Num-"}, {"NUMPADMULTIPLY", "Num*"}, {"NUMPADDIVIDE", "Num/"},
      {"NUMPADDECIMAL", "Num."}};
  QStringList shown;
  for (const QString& token : hotkeyText.trimmed().split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
    const QString upper = token.trimmed().toUpper();
    QString name = upper;
    for (const auto& [key, label] : kNames)
      if (upper == QLatin1String(key)) name = QString::fromUtf8(label);
    if (upper.startsWith(QLatin1String("NUMPADC")) && upper.size() == 8) name = QStringLiteral("Num") + upper.back();
    shown << name;
  }
  return shown.join(QLatin1Char('+'));
}

bool isTraySwitchCommand(int commandId) {
  return commandId == kTrayCommandStartup || commandId == kTrayCommandBubble;
}

int TrayMenuMetrics::scale(int units) const {
  // Round half away from zero, as a 64-bit multiply-divide does.
  const long long product = static_cast<long long>(units) * dpi;
  return static_cast<int>(product >= 0 ? (product + 48) / 96 : (product - 48) / 96);
}

TrayMenuMetrics trayMenuMetrics(int dpi) {
  TrayMenuMetrics m;
  m.dpi = dpi > 0 ? dpi : 96;
  m.px = m.scale(1);
  const int halfPx = (m.px + 1) / 2;
  m.contentWidth = m.scale(190);
  m.popupWidth = m.contentWidth + m.scale(20);
  m.rowHeight = m.scale(32);
  m.labelFontHeight = m.scale(14);
  m.iconBox = m.scale(16);
  m.switchWidth = m.scale(32);
  m.switchHeight = m.scale(18);
  m.cornerRadius = m.scale(12);
  m.hoverRadius = m.scale(4);
  m.hoverInsetX = m.scale(8) + halfPx + m.px - m.scale(2);
  m.hoverInsetY = m.scale(4);
  m.listMargin = halfPx + m.scale(8) + m.px - m.scale(4);
  m.rowSideMargin = m.scale(2);
  m.anchorGap = m.scale(8);
  return m;
}

int hitTestTrayItem(const TrayMenuMetrics& metrics, int x, int y, int clientWidth, int clientHeight) {
  if (x < 0 || y < 0 || x >= clientWidth || y >= clientHeight || y < metrics.listMargin) {
    return -1;
  }
  const int row = (y - metrics.listMargin) / metrics.rowHeight;
  return row < kTrayMenuRowCount ? row : -1;
}

TrayPopupState::TrayPopupState(std::array<TrayMenuItem, kTrayMenuRowCount> items) : items_(std::move(items)) {}

bool TrayPopupState::key(Key key) {
  switch (key) {
    case Key::Enter:
    case Key::Space:
      if (hover_ >= 0) {
        chosen_ = items_[static_cast<size_t>(hover_)].commandId;
        done_ = true;
      }
      return true;
    case Key::Escape:
      done_ = true;
      return true;
    case Key::Down:
      hover_ = (hover_ + 1) % kTrayMenuRowCount;
      return true;
    case Key::Up:
      hover_ = hover_ < 0 ? kTrayMenuRowCount - 1 : (hover_ + kTrayMenuRowCount - 1) % kTrayMenuRowCount;
      return true;
    case Key::Home:
      hover_ = 0;
      return true;
    case Key::End:
      hover_ = kTrayMenuRowCount - 1;
      return true;
  }
  return false;
}

bool TrayPopupState::mouseMove(int row) {
  if (row == hover_) {
    return false;
  }
  hover_ = row;
  return true;
}

void TrayPopupState::mouseDown(int row) {
  pressed_ = row;
  if (row < 0) {
    done_ = true;
  }
}

void TrayPopupState::mouseUp(int row) {
  if (row >= 0 && row == pressed_) {
    chosen_ = items_[static_cast<size_t>(row)].commandId;
    done_ = true;
  }
  pressed_ = -1;
}

}  // namespace host

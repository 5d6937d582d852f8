#pragma once

#include <QString>
#include <array>

namespace host {

// Tray command ids.
inline constexpr int kTrayCommandCapture = 57601;
inline constexpr int kTrayCommandHistory = 57602;
inline constexpr int kTrayCommandSettings = 57603;
inline constexpr int kTrayCommandStartup = 57604;
inline constexpr int kTrayCommandHideTray = 57605;
inline constexpr int kTrayCommandExit = 57606;
inline constexpr int kTrayCommandShow = 57607;
inline constexpr int kTrayCommandBubble = 57608;
inline constexpr int kTrayCommandTools = 57609;

enum class TrayIconKind { Capture = 0, Tools, Bubble, History, Settings, StartAtLogin, HideTray, Exit };

struct TrayMenuItem {
  int commandId = 0;
  TrayIconKind icon = TrayIconKind::Capture;
  QString label;
};

inline constexpr int kTrayMenuRowCount = 8;
// A hotkey text ("CTRL+SHIFT+A") as the settings page shows it ("Ctrl+Shift+A").
QString trayHotkeyLabel(const QString& hotkeyText);
std::array<TrayMenuItem, kTrayMenuRowCount> trayMenuItems();
bool isTraySwitchCommand(int commandId);

// Pixel sizes of the menu at one DPI; every unit is scaled on its own, rounded to nearest.
struct TrayMenuMetrics {
  int dpi = 96;
  int px = 1;
  int contentWidth = 0;
  int popupWidth = 0;
  int rowHeight = 0;
  int labelFontHeight = 0;
  int iconBox = 0;
  int switchWidth = 0;
  int switchHeight = 0;
  int cornerRadius = 0;
  int hoverRadius = 0;
  int hoverInsetX = 0;
  int hoverInsetY = 0;
  int listMargin = 0;
  int rowSideMargin = 0;
  int anchorGap = 0;

  int scale(int units) const;
  int popupHeight() const { return kTrayMenuRowCount * rowHeight + 2 * listMargin; }
};

TrayMenuMetrics trayMenuMetrics(int dpi);

// The row under a point of the popup (client pixels), -1 for none. Only the height matters.
int hitTestTrayItem(const TrayMenuMetrics& metrics, int x, int y, int clientWidth, int clientHeight);

// Keyboard and mouse state of one open menu.
class TrayPopupState {
 public:
  enum class Key { Enter, Space, Escape, Down, Up, Home, End };

  explicit TrayPopupState(std::array<TrayMenuItem, kTrayMenuRowCount> items = trayMenuItems());

  // True when the key changes what is drawn (every handled key repaints).
  bool key(Key key);
  // Returns whether the hover changed.
  bool mouseMove(int row);
  void mouseDown(int row);
  void mouseUp(int row);
  void dismiss() { done_ = true; }

  int hover() const { return hover_; }
  int pressed() const { return pressed_; }
  int chosen() const { return chosen_; }
  bool done() const { return done_; }
  const std::array<TrayMenuItem, kTrayMenuRowCount>& items() const { return items_; }

 private:
  std::array<TrayMenuItem, kTrayMenuRowCount> items_;
  int hover_ = -1;
  int pressed_ = -1;
  int chosen_ = 0;
  bool done_ = false;
};

}  // namespace host

#include "app/features/settings/settings_icons.h"

#include <QByteArray>

namespace app {
namespace {

// Strokes on the 24 x 24 grid of the shared glyphs, 1.8 wide with round ends.
AppIcon strokes(const char* body) {
  return AppIcon::fromSvg(QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" )"
                                     R"(stroke="#000" stroke-width="1.8" stroke-linecap="round" )"
                                     R"(stroke-linejoin="round">)") +
                          body + "</svg>");
}

}  // namespace

AppIcon SettingsIcons::palette() {
  static const AppIcon icon = strokes(
      R"(<path d="M12 3.5a8.5 8.5 0 1 0 0 17c1.3 0 1.9-.9 1.9-1.8 0-1.3-1-1.6-1-2.7 0-1 .8-1.6 1.8-1.6h2.2)"
      R"(c2 0 3.6-1.5 3.6-3.6C20.5 6.9 16.7 3.5 12 3.5z"/>)"
      R"(<circle cx="7.8" cy="11" r="1.1" fill="#000"/><circle cx="10.3" cy="7.4" r="1.1" fill="#000"/>)"
      R"(<circle cx="14.7" cy="7.6" r="1.1" fill="#000"/>)");
  return icon;
}

AppIcon SettingsIcons::dashboard() {
  static const AppIcon icon = strokes(
      R"(<rect x="4" y="4" width="7" height="9" rx="1.5"/><rect x="13" y="4" width="7" height="5" rx="1.5"/>)"
      R"(<rect x="13" y="11" width="7" height="9" rx="1.5"/><rect x="4" y="15" width="7" height="5" rx="1.5"/>)");
  return icon;
}

AppIcon SettingsIcons::keyboard() {
  static const AppIcon icon = strokes(
      R"(<rect x="2.5" y="6" width="19" height="12" rx="2"/>)"
      R"(<path d="M6 9.5h.01M9 9.5h.01M12 9.5h.01M15 9.5h.01M18 9.5h.01M6 12.2h.01M9 12.2h.01M12 12.2h.01)"
      R"(M15 12.2h.01M18 12.2h.01M8 15h8"/>)");
  return icon;
}

AppIcon SettingsIcons::memoryChip() {
  static const AppIcon icon = strokes(
      R"(<rect x="6" y="6" width="12" height="12" rx="2"/><rect x="9.5" y="9.5" width="5" height="5" rx=".8"/>)"
      R"(<path d="M9 3v3M15 3v3M9 18v3M15 18v3M3 9h3M3 15h3M18 9h3M18 15h3"/>)");
  return icon;
}

AppIcon SettingsIcons::sparkles() {
  static const AppIcon icon = strokes(
      R"(<path d="M10 4l1.6 4.4L16 10l-4.4 1.6L10 16l-1.6-4.4L4 10l4.4-1.6z"/>)"
      R"(<path d="M17.5 14.5l.8 2.2 2.2.8-2.2.8-.8 2.2-.8-2.2-2.2-.8 2.2-.8z"/>)");
  return icon;
}

AppIcon SettingsIcons::briefcase() {
  static const AppIcon icon = strokes(
      R"(<rect x="3.5" y="7.5" width="17" height="12" rx="2"/><path d="M9 7.5V5.8c0-.7.6-1.3 1.3-1.3h3.4)"
      R"(c.7 0 1.3.6 1.3 1.3v1.7M3.5 12.5h17M12 11.5v2"/>)");
  return icon;
}

AppIcon SettingsIcons::person() {
  static const AppIcon icon =
      strokes(R"(<circle cx="12" cy="8.5" r="3.8"/><path d="M4.8 20c.8-3.6 3.7-5.6 7.2-5.6s6.4 2 7.2 5.6"/>)");
  return icon;
}

AppIcon SettingsIcons::folder() {
  static const AppIcon icon = strokes(
      R"(<path d="M3.5 7.2c0-1 .8-1.7 1.7-1.7h4.2l2 2.2h7.4c1 0 1.7.8 1.7 1.7v8.4c0 1-.8 1.7-1.7 1.7H5.2)"
      R"(c-1 0-1.7-.8-1.7-1.7z"/>)");
  return icon;
}

AppIcon SettingsIcons::power() {
  static const AppIcon icon = strokes(R"(<path d="M12 3.5v8"/><path d="M7.2 6.6a7.5 7.5 0 1 0 9.6 0"/>)");
  return icon;
}

AppIcon SettingsIcons::sun() {
  static const AppIcon icon = strokes(
      R"(<circle cx="12" cy="12" r="4"/><path d="M12 2.8v2M12 19.2v2M2.8 12h2M19.2 12h2M5.5 5.5l1.4 1.4)"
      R"(M17.1 17.1l1.4 1.4M5.5 18.5l1.4-1.4M17.1 6.9l1.4-1.4"/>)");
  return icon;
}

AppIcon SettingsIcons::moon() {
  static const AppIcon icon = strokes(R"(<path d="M19.5 14.6A8 8 0 0 1 9.4 4.5a8 8 0 1 0 10.1 10.1z"/>)");
  return icon;
}

AppIcon SettingsIcons::autoBrightness() {
  static const AppIcon icon = strokes(
      R"(<circle cx="12" cy="12" r="8.5"/><path d="M12 3.5a8.5 8.5 0 0 1 0 17z" fill="#000"/>)");
  return icon;
}

AppIcon SettingsIcons::paintBucket() {
  static const AppIcon icon = strokes(
      R"(<path d="M10.5 3.8l7.7 7.7-6.4 6.4a1.6 1.6 0 0 1-2.3 0L4.1 12.5a1.6 1.6 0 0 1 0-2.3z"/>)"
      R"(<path d="M4.5 11.8h13.2"/><path d="M20 15.2s1.6 2 1.6 3a1.6 1.6 0 0 1-3.2 0c0-1 1.6-3 1.6-3z"/>)");
  return icon;
}

AppIcon SettingsIcons::cropFrame() {
  static const AppIcon icon =
      strokes(R"(<path d="M7 3v13.5c0 .3.2.5.5.5H21"/><path d="M3 7h13.5c.3 0 .5.2.5.5V21"/>)");
  return icon;
}

AppIcon SettingsIcons::mosaic() {
  static const AppIcon icon = strokes(
      R"(<rect x="4" y="4" width="16" height="16" rx="2"/>)"
      R"(<path d="M4 12h16M12 4v16"/><rect x="4" y="4" width="8" height="8" fill="#000" stroke="none" opacity=".45"/>)"
      R"(<rect x="12" y="12" width="8" height="8" fill="#000" stroke="none" opacity=".45"/>)");
  return icon;
}

AppIcon SettingsIcons::editNote() {
  static const AppIcon icon = strokes(
      R"(<path d="M4 6.5h9M4 11h7M4 15.5h4"/><path d="M17.6 9.4l2 2-6.4 6.4-2.6.6.6-2.6z"/>)");
  return icon;
}

AppIcon SettingsIcons::bubble() {
  static const AppIcon icon = strokes(
      R"(<circle cx="12" cy="12" r="8.5"/><path d="M8.5 9.5a4 4 0 0 1 3-2.5"/>)");
  return icon;
}

AppIcon SettingsIcons::eyedropper() {
  static const AppIcon icon = strokes(
      R"(<path d="M14.5 5.5l4 4M16.2 3.8a2 2 0 0 1 2.8 0l1.2 1.2a2 2 0 0 1 0 2.8l-2.4 2.4-4-4z"/>)"
      R"(<path d="M13.4 7.6l-8 8-.9 3.9 3.9-.9 8-8"/>)");
  return icon;
}

AppIcon SettingsIcons::translate() {
  static const AppIcon icon = strokes(
      R"(<path d="M4 6h9M8.5 4v2M6 6c.8 3.4 3 6 6 7.5M11 6c-.8 3.4-3 6-6.5 7.5"/>)"
      R"(<path d="M13 20l3.5-8 3.5 8M14.2 17.4h4.6"/>)");
  return icon;
}

AppIcon SettingsIcons::documentScanner() {
  static const AppIcon icon = strokes(
      R"(<path d="M4 8V5.5C4 4.7 4.7 4 5.5 4H8M16 4h2.5c.8 0 1.5.7 1.5 1.5V8M20 16v2.5c0 .8-.7 1.5-1.5 1.5H16)"
      R"(M8 20H5.5C4.7 20 4 19.3 4 18.5V16M8 9.5h8M8 12h8M8 14.5h5"/>)");
  return icon;
}

AppIcon SettingsIcons::globe() {
  static const AppIcon icon = strokes(
      R"(<circle cx="12" cy="12" r="8.5"/><path d="M3.5 12h17M12 3.5c2.4 2.4 3.6 5.2 3.6 8.5s-1.2 6.1-3.6 8.5)"
      R"(M12 3.5c-2.4 2.4-3.6 5.2-3.6 8.5s1.2 6.1 3.6 8.5"/>)");
  return icon;
}

AppIcon SettingsIcons::desktopWindows() {
  static const AppIcon icon = strokes(
      R"(<rect x="3.5" y="4.5" width="17" height="12" rx="1.8"/><path d="M9 20h6M12 16.5V20M3.5 8h17"/>)");
  return icon;
}

AppIcon SettingsIcons::download() {
  static const AppIcon icon = strokes(R"(<path d="M12 4v11M7.5 10.5 12 15l4.5-4.5M5 19.5h14"/>)");
  return icon;
}

}  // namespace app

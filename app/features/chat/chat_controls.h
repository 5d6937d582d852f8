#pragma once

#include <QString>
#include <QToolButton>

#include "app/shared/widgets/app_icon.h"

namespace app {

// The compact buttons of the chat tab: an icon (16 in a button of at least 24 x 24) or a flat text
// button with an optional icon, both tinted from the theme when they are built.
QToolButton* chatIconButton(const AppIcon& icon, const QString& tooltip, QWidget* parent, int size = 24);
QToolButton* chatTextButton(const QString& text, QWidget* parent, const AppIcon& icon = {});
QIcon chatIcon(const AppIcon& icon, const QColor& color, int size = 16);

// Icons the shared glyphs do not have.
struct ChatIcons {
  static AppIcon speechBubble();
  static AppIcon briefcase();
  static AppIcon moreDots();
  static AppIcon sidebar();
  static AppIcon edit();
  static AppIcon popupEdit();
  static AppIcon thinking();
  static AppIcon cropFrame();
  static AppIcon uploadFile();
  static AppIcon shield();
  static AppIcon sparkle();
  static AppIcon arrowUp();
  static AppIcon stop();
  static AppIcon pause();
  static AppIcon play();
};

}  // namespace app

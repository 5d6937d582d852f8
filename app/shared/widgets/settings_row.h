#pragma once

#include <QString>
#include <QWidget>

#include "app/shared/widgets/animated_app_icon.h"

namespace app {

class AnimatedIconTile;
class TextBlock;

struct SettingsRowParams {
  QString title;
  QString subtitle;  // empty: the title stands alone
  AppIcon icon;      // none: no tile
  AppIconMotion iconMotion = AppIconMotion::none;
  bool showDivider = false;
};

// One line of a settings card: optional icon tile, title over subtitle, the row's control at the right.
class SettingsRow : public QWidget {
  Q_OBJECT

 public:
  SettingsRow(SettingsRowParams params, QWidget* trailing, QWidget* parent = nullptr);

  QWidget* trailing() const { return trailing_; }
  TextBlock* titleText() const { return title_; }
  TextBlock* subtitleText() const { return subtitle_; }
  AnimatedIconTile* iconTile() const { return tile_; }
  void setSubtitle(const QString& subtitle);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SettingsRowParams params_;
  QWidget* trailing_;
  TextBlock* title_;
  TextBlock* subtitle_;
  QWidget* subtitleGap_;
  AnimatedIconTile* tile_ = nullptr;
};

}  // namespace app

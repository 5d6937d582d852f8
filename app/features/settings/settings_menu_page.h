#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/shared/widgets/animated_app_icon.h"

namespace app {

struct MenuItem {
  AppIcon icon;
  QString label;
  std::optional<QString> route;
  std::function<void()> onTap;  // wins over the route
  AppIconMotion motion = AppIconMotion::none;
};

// One entry: icon tile, label and chevron; the whole row is the tap target.
class MenuTile : public QWidget {
  Q_OBJECT

 public:
  explicit MenuTile(MenuItem item, QWidget* parent = nullptr);
  const MenuItem& item() const { return item_; }
  void activate();
  QSize sizeHint() const override { return {320, 56}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  MenuItem item_;
  bool hovered_ = false;
  bool pressed_ = false;
};

// A card of tiles with inset dividers between them.
class MenuCard : public QWidget {
  Q_OBJECT

 public:
  explicit MenuCard(const QList<MenuItem>& items, QWidget* parent = nullptr);
  QList<MenuTile*> tiles() const { return tiles_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<MenuTile*> tiles_;
};

// The home of the settings shell: the account card over the two menu cards.
class SettingsMenuPage : public QWidget {
  Q_OBJECT

 public:
  // `header` is the account card (the page takes it; none leaves the space out); `historyAction`
  // shows the history tool window.
  SettingsMenuPage(QWidget* header, std::function<void()> historyAction, QWidget* parent = nullptr);

  QList<MenuCard*> cards() const { return cards_; }
  // Every tile of both cards, in order.
  QList<MenuTile*> tiles() const;

  static QList<MenuItem> settingsItems(std::function<void()> historyAction);
  static QList<MenuItem> accountItems();

 private:
  QList<MenuCard*> cards_;
};

}  // namespace app

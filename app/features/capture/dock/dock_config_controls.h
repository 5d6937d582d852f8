#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "app/features/capture/dock/dock_tile.h"

namespace app {

// A text button of the configuration popover; no tap handler means disabled.
class DockSmallButton : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    QString label;
    std::function<void()> onTap;
    bool selected = false;
    bool danger = false;
    bool compact = false;
    bool primary = false;
  };
  explicit DockSmallButton(Params params, QWidget* parent = nullptr);
  const Params& params() const { return params_; }
  bool isHighlighted() const { return params_.selected || params_.primary; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Params params_;
};

// A checkbox and its label; a tap anywhere on the chip flips the value.
class DockPreferenceChip : public QWidget {
  Q_OBJECT
 public:
  DockPreferenceChip(QString label, bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);
  bool value() const { return value_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString label_;
  bool value_;
  std::function<void(bool)> onChanged_;
};

// A catalogue item the dock leaves out: a tap adds it in front, a long press drags it onto a
// dock item. It shows the catalogue's hint, not the user's binding.
class DockItemCard : public DockTile {
  Q_OBJECT
 public:
  static constexpr QSize kSize{64, 52};
  DockItemCard(const QString& id, std::function<void()> onTap, QWidget* parent = nullptr);
  const QString& id() const { return id_; }

 protected:
  void paintTile(QPainter& painter) override;

 private:
  QString id_;
  QString label_;
  QString hint_;
  bool divider_ = false;
  AppIcon icon_;
  AppIconMotion motion_ = AppIconMotion::none;
};

}  // namespace app

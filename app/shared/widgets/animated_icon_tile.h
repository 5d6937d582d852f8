#pragma once

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/shared/widgets/animated_app_icon.h"

namespace app {

// A square icon that plays its motion once when first shown and again on hover.
class AnimatedIconTile : public QWidget {
  Q_OBJECT

 public:
  AnimatedIconTile(AppIcon icon, AppIconMotion motion, double boxSize, double iconSize,
                   std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
  ~AnimatedIconTile() override;

  void setIcon(AppIcon icon);
  void setColor(std::optional<QColor> color);
  QColor iconColor() const;
  IconMotionController* controller() const { return controller_.get(); }
  // Forward from 0, then back when the forward run ends.
  void play();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  IconMotionController& ensureController();

  AppIcon icon_;
  AppIconMotion motion_;
  double boxSize_;
  double iconSize_;
  std::optional<QColor> color_;
  std::unique_ptr<IconMotionController> controller_;
  bool playedOnce_ = false;
};

}  // namespace app

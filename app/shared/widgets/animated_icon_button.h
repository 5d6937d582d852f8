#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/shared/widgets/animated_app_icon.h"

namespace app {

struct AnimatedIconButtonParams {
  AppIcon icon;
  QString tooltip;  // also the accessible name
  AppIconMotion motion = AppIconMotion::none;
  std::function<void()> onPressed;
  std::function<void()> onDragStart;
  std::function<void(QPointF delta)> onDragUpdate;
  std::function<void()> onDragEnd;
  double width = 32;
  double height = 32;
  double iconSize = 18;
  std::optional<QColor> color;
  std::optional<QColor> hoverColor;
  double borderRadius = 6;
  Qt::CursorShape cursor = Qt::PointingHandCursor;
};

// A small icon button whose icon plays its motion on hover and on press; it can also act as a drag handle.
class AnimatedIconButton : public QWidget {
  Q_OBJECT

 public:
  explicit AnimatedIconButton(AnimatedIconButtonParams params, QWidget* parent = nullptr);
  ~AnimatedIconButton() override;

  const AnimatedIconButtonParams& params() const { return params_; }
  void setParams(AnimatedIconButtonParams params);
  bool isHovered() const { return hovered_; }
  // The motion controller; none before first use and after the button left the screen.
  IconMotionController* controller() const { return controller_.get(); }
  QColor iconColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  IconMotionController& ensureController();
  bool hasDragStart() const { return params_.onDragStart || params_.onDragUpdate; }
  bool hasDragEnd() const { return params_.onDragUpdate || params_.onDragEnd; }
  void endDrag();
  void press();

  AnimatedIconButtonParams params_;
  std::unique_ptr<IconMotionController> controller_;
  QVariantAnimation hoverFill_;
  bool hovered_ = false;
  bool pressed_ = false;
  bool dragging_ = false;
  QPointF pressPos_;
  QPointF lastDragPos_;
};

}  // namespace app

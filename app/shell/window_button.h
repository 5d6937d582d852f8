#pragma once

#include <QWidget>

#include <functional>

#include "app/shared/widgets/app_icon.h"

namespace app {

// One of the title bar's 40 x 40 window buttons: a 16 px icon, a hover fill, a click action.
// The close button turns red under the pointer.
class WindowButton : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 40;
  static constexpr int kIconSize = 16;
  static constexpr QRgb kCloseHover = 0xFFE81123;

  WindowButton(AppGlyph glyph, bool isClose, QString accessibleName, std::function<void()> onTap,
               QWidget* parent = nullptr);

  void setGlyph(AppGlyph glyph);
  AppGlyph glyph() const { return glyph_; }
  bool isHovered() const { return hovered_; }
  bool isCloseButton() const { return isClose_; }
  QSize sizeHint() const override { return {kSize, kSize}; }

  // The fill and icon colours for the current hover state.
  QColor background() const;
  QColor iconColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  AppGlyph glyph_;
  bool isClose_;
  std::function<void()> onTap_;
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace app

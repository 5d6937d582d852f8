#pragma once

#include <QWidget>

#include <functional>

namespace app {

// A button or row of the annotation panels: a left press released inside taps it, and while hovered
// or pressed it shows the rounded highlight.
class AnnotationPressable : public QWidget {
  Q_OBJECT
 public:
  explicit AnnotationPressable(std::function<void()> onTap, QWidget* parent = nullptr);
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  void tap();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::function<void()> onTap_;
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace app

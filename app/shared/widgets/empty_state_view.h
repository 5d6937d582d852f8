#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace app {

class TextBlock;

// The box that stands in an empty state; a painted loop that moves only while hovered.
class EmptyBoxAnimation : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDurationMs = 2400;

  explicit EmptyBoxAnimation(double size, QWidget* parent = nullptr);
  // Progress through the loop, 0 to 1; 0 until first hovered.
  double frame() const { return frame_; }
  bool isRunning() const { return loop_.state() == QAbstractAnimation::Running; }
  void startLooping();
  void stopLooping();
  QSize sizeHint() const override { return {int(size_), int(size_)}; }
  // The artwork of one frame; its colours are darkened to 72 %.
  static void paintFrame(QPainter& painter, const QRectF& box, double frame);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  double frame_ = 0;
  QVariantAnimation loop_;
};

// Shown where a list has nothing: the animated box and "暂无内容".
class EmptyStateView : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kLabel = "暂无内容";

  // wrapAnimation receives the animation view and returns what to show in its place (nullptr: unwrapped).
  explicit EmptyStateView(double size, std::function<QWidget*(QWidget* animation)> wrapAnimation = {},
                          QWidget* parent = nullptr);

  EmptyBoxAnimation* animation() const { return animation_; }
  QWidget* hoverRegion() const { return hoverRegion_; }
  bool isHovered() const { return hovered_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  EmptyBoxAnimation* animation_;
  QWidget* hoverRegion_;
  TextBlock* label_;
  bool hovered_ = false;
};

// The empty state of tool windows: its animation follows the window's opacity, its label stays opaque.
class ToolWindowEmptyState : public EmptyStateView {
  Q_OBJECT

 public:
  explicit ToolWindowEmptyState(double size, QWidget* parent = nullptr);
  // The opacity the animation is drawn with now.
  double animationOpacity() const;
};

}  // namespace app

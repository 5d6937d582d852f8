#pragma once

#include <QWidget>

#include <functional>

namespace app {

// The eye at the end of a secret field: open while the text is shown, crossed out while hidden.
class AppVisibilityToggle : public QWidget {
  Q_OBJECT

 public:
  AppVisibilityToggle(bool revealed, std::function<void()> onToggle, QWidget* parent = nullptr);

  bool revealed() const { return revealed_; }
  void setRevealed(bool revealed);
  QColor iconColor() const;
  QSize sizeHint() const override { return {16, 16}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool revealed_;
  std::function<void()> onToggle_;
};

}  // namespace app

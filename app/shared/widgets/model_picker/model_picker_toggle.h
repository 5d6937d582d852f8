#pragma once

#include <functional>

#include <QWidget>

namespace app {

// The header button that opens the model picker: a 30 px chip icon in the accent colour.
class ModelPickerToggle : public QWidget {
  Q_OBJECT
 public:
  explicit ModelPickerToggle(std::function<void()> onPressed, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {30, 30}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onPressed_;
  bool hovered_ = false;
};

}  // namespace app

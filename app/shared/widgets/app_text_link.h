#pragma once

#include <QWidget>

#include <functional>

namespace app {

// A text link of the dialogs: the label in the primary colour, underlined under the
// pointer or with the keyboard focus; a click, Return or Space runs the action.
class AppTextLink : public QWidget {
  Q_OBJECT

 public:
  AppTextLink(QString text, std::function<void()> onPressed, QWidget* parent = nullptr);
  void setText(const QString& text);
  void setOnPressed(std::function<void()> onPressed) { onPressed_ = std::move(onPressed); }
  const QString& text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString text_;
  std::function<void()> onPressed_;
  bool hovered_ = false;
};

}  // namespace app

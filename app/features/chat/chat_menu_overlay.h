#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// The chat's pop-ups in the tool window's menu colours (dark: #25282E with a border of white at
// alpha 0x33; light: the look's raised surface), at the tool window's opacity, corners of 8.
class ChatMenuSurface : public QWidget {
  Q_OBJECT
 public:
  ChatMenuSurface(double opacity, QWidget* parent = nullptr);
  std::function<void()> onEnter;
  std::function<void()> onExit;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  double opacity_;
};

// A transparent layer over the whole window that holds the open pop-up's panels. A press outside
// every panel, or Escape, closes it without a value; the press does not reach the controls
// beneath. It closes once and then deletes itself.
class ChatMenuOverlay : public QWidget {
  Q_OBJECT
 public:
  // Over the window of `context`; nullptr when it has none.
  static ChatMenuOverlay* open(QWidget* context);
  // Calls `onClosed` once, with the chosen value or none.
  std::function<void(std::optional<QString>)> onClosed;
  void closeWith(std::optional<QString> value = std::nullopt);
  bool isClosing() const { return closing_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit ChatMenuOverlay(QWidget* window);
  bool closing_ = false;
};

// The label of a menu row: size 12, one line with an ellipsis; grey #D0D5E2 when disabled, the
// accent colour when selected, light #F0F3F9 otherwise.
class ChatSelectRow : public QWidget {
  Q_OBJECT
 public:
  ChatSelectRow(QString label, bool selected, bool enabled, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  const QString& label() const { return label_; }
  QColor textColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  bool selected_;
  bool enabled_;
};

// One choosable row of a pop-up, 34 high. Its row reads as selected when `selected` is given and
// true, or, without it, while the pointer is over it or it has the keyboard focus.
class ChatMenuItem : public QWidget {
  Q_OBJECT
 public:
  ChatMenuItem(const QString& label, bool enabled, std::optional<bool> selected, std::function<void()> choose,
               int sideMargin, QWidget* parent = nullptr);
  ChatSelectRow* row() const { return row_; }
  void choose();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void follow();

  ChatSelectRow* row_;
  std::function<void()> choose_;
  bool follows_;
  bool hovered_ = false;
};

}  // namespace app

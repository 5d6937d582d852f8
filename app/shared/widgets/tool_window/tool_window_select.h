#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace app {

// One choice of a ToolWindowSelect.
struct ToolWindowSelectEntry {
  QString value;
  QString label;
};

// The compact drop-down of the tool pages: a dark 34 px control showing the chosen entry's label
// (or the raw value when no entry has it) and a menu exactly as wide, 8 px below it. Neither shows
// hover or press effects. The menu reports a choice after it closed; dismissing it changes nothing.
class ToolWindowSelect : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 34;
  static constexpr int kMenuGap = 8;
  static constexpr int kItemHeight = 34;

  ToolWindowSelect(QString value, std::vector<ToolWindowSelectEntry> entries, QWidget* parent = nullptr);

  const QString& value() const { return value_; }
  void setValue(QString value);
  void setEntries(std::vector<ToolWindowSelectEntry> entries);
  // A fixed width for the closed control; none: as wide as the layout gives, else its content.
  void setControlWidth(std::optional<int> width);
  // The highest the menu may grow; none: unbounded.
  void setMenuMaxHeight(std::optional<int> height) { menuMaxHeight_ = height; }
  // The text shown in the closed control.
  QString displayText() const;

  // Opens the menu below the control (also what a click does).
  void showMenu();
  QWidget* menu() const { return menu_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void changed(const QString& value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QString value_;
  std::vector<ToolWindowSelectEntry> entries_;
  std::optional<int> width_;
  std::optional<int> menuMaxHeight_;
  QPointer<QWidget> menu_;
};

}  // namespace app

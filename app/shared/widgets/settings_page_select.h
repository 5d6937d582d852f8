#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

struct SettingsPageSelectEntry {
  QString value;
  QString label;
  bool enabled = true;  // disabled entries serve as group headings
  // Builds the small view drawn before the label (in the field and in the menu); none: no view.
  std::function<QWidget*(QWidget* parent)> leading;
};

// The drop-down of the settings pages: a compact field in the look's colours with the current
// choice that opens a menu of the entries right under itself, as wide as itself.
class SettingsPageSelect : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFieldHeight = 34;
  static constexpr int kItemHeight = 34;
  static constexpr int kMenuGap = 8;
  static constexpr int kMenuMaxHeight = 280;
  static QString itemKey(const QString& value) { return QStringLiteral("settings-page-select-") + value; }

  SettingsPageSelect(QString value, QList<SettingsPageSelectEntry> entries,
                     std::function<void(const QString& value)> onChanged, QWidget* parent = nullptr);

  void setValue(const QString& value);
  void setEntries(QList<SettingsPageSelectEntry> entries);
  const QString& value() const { return value_; }
  // The first entry with the control's value; nullptr when none has it.
  const SettingsPageSelectEntry* currentEntry() const;
  // The text the field shows: the current entry's label, else the raw value.
  QString fieldLabel() const;
  bool isMenuOpen() const;

  // Opens the menu and completes when it closes; a pick calls onChanged first.
  QFuture<void> openMenu();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuildLeading();
  QRect labelRect() const;

  QString value_;
  QList<SettingsPageSelectEntry> entries_;
  std::function<void(const QString&)> onChanged_;
  QWidget* leading_ = nullptr;
  bool menuOpen_ = false;
};

}  // namespace app

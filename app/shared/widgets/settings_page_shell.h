#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace app {

class BackBar;

// A settings page: the back bar and, under it, a scrolling column of sections. The page's back
// keys and the mouse's back button do what the back button does.
class SettingsPageShell : public QWidget {
  Q_OBJECT

 public:
  SettingsPageShell(QString title, const QList<QWidget*>& children, std::function<void()> onBack = {},
                    QWidget* headerActions = nullptr, QWidget* parent = nullptr);

  BackBar* backBar() const { return backBar_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QWidget* column() const { return column_; }

 private:
  BackBar* backBar_;
  QScrollArea* scroll_;
  QWidget* column_;
};

}  // namespace app

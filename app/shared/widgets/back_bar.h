#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace app {

class AnimatedIconTile;
class TextBlock;

// The 44 px bar over a settings page: centred title, back button at the left, optional trailing view.
class BackBar : public QWidget {
  Q_OBJECT

 public:
  // Without onBack the back button returns to the route "/".
  BackBar(QString title, std::function<void()> onBack = {}, QWidget* trailing = nullptr, QWidget* parent = nullptr);

  QWidget* backButton() const { return backButton_; }
  QWidget* trailing() const { return trailing_; }
  void setTitle(const QString& title);
  // What the back button does: onBack, else the route "/".
  void goBack();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<void()> onBack_;
  QWidget* trailing_;
  QWidget* backButton_;
  TextBlock* title_;
};

}  // namespace app

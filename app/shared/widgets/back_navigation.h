#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace app {

// Takes a shown page back on Escape, Backspace and Alt+Left when no control has used the key (it
// reached the window unhandled) and no dialog is open over the window, and on the mouse's back
// button anywhere over the page.
class BackNavigation : public QObject {
  Q_OBJECT

 public:
  BackNavigation(QWidget* page, std::function<void()> goBack);

  static bool isBackKey(const QKeyEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void goBack();

  QPointer<QWidget> page_;
  QPointer<QWidget> window_;
  std::function<void()> goBack_;
};

}  // namespace app

#pragma once

#include <QObject>

namespace host {

// Traces show, hide, move and resize of a top-level window, one line each, with the message
// numbers the trace has always used (24 shown/hidden, 71 position changed).
class WindowStateTrace : public QObject {
  Q_OBJECT
 public:
  // Installs itself on `window`, which owns it.
  static void attach(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};

}  // namespace host

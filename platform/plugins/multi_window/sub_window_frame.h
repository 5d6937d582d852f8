#pragma once

#include <QWidget>

namespace platform {

// The top-level window of a sub-window engine: holds the engine's view edge to edge. A close that
// nobody refuses (a window-manager plug-in preventing close filters the event before it gets
// here) reports closeAccepted, and the facility then destroys the engine.
class SubWindowFrame : public QWidget {
  Q_OBJECT
 public:
  explicit SubWindowFrame(QWidget* view);

 signals:
  void closeAccepted();

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace platform

#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

namespace platform {

struct Display {
  QString id;         // the monitor's name, stable while it is connected
  QRect bounds;       // logical desktop coordinates
  QRect workArea;     // bounds minus panels and docks
  double scaleFactor = 1.0;
  bool primary = false;
};

// The monitors (QScreen, from XRandR on X11) and the pointer position.
class ScreenInfo : public QObject {
  Q_OBJECT

 public:
  explicit ScreenInfo(QObject* parent = nullptr);

  QList<Display> displays() const;  // the primary first, then left to right
  Display primaryDisplay() const;
  QPoint cursorPosition() const;

 signals:
  void displaysChanged();
};

}  // namespace platform

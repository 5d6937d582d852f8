#pragma once

#include <QSize>

#include "app/features/capture/widgets/overlay_glass.h"

namespace app {

// "显示器 N" and that display's size in physical pixels.
class DisplayControl : public OverlayGlass {
  Q_OBJECT
 public:
  // `number` counts from 1.
  DisplayControl(int number, QSize displaySize, QWidget* parent = nullptr);
  void setDisplay(int number, QSize displaySize);
  int number() const { return number_; }
  QSize displaySize() const { return size_; }
  static QString sizeText(QSize displaySize);

 private:
  int number_ = 0;
  QSize size_;
};

}  // namespace app

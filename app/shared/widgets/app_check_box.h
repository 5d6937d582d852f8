#pragma once

#include <QCheckBox>

namespace app {

// A check box in the look's colours: a rounded 16 px box, filled with the brand colour and a
// white tick when checked, the focus ring after a key moved the focus to it. Its label, if any,
// is the widget's text beside the box.
class AppCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  static constexpr int kBox = 16;  // the box's side
  static constexpr int kGap = 6;   // between the box and the label

  explicit AppCheckBox(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace app

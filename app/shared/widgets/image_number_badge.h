#pragma once

#include <QString>
#include <QWidget>

namespace app {

// The round number over a thumbnail; it keeps itself 6 px from its parent's left and bottom edges.
class ImageNumberBadge : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDiameter = 22;

  explicit ImageNumberBadge(int number, QWidget* parent = nullptr);
  int number() const { return number_; }
  QString text() const { return QString::number(number_); }
  void setNumber(int number);
  QSize sizeHint() const override { return {kDiameter, kDiameter}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void place();

  int number_;
};

}  // namespace app

#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

class AppLoadingDots;

// The 46 x 46 round avatar of the account card: the account's picture covering the circle, else
// the initial, else (signed out) a person's outline; while an upload runs, a dimmed circle with
// loading dots that takes no click. The card paints the shadow around it.
class AccountAvatar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 46;
  struct Look {
    QColor fill, border, initial;
  };

  explicit AccountAvatar(QWidget* parent = nullptr);

  void setLook(const Look& look);
  void setInitial(const QString& initial);
  // A null picture shows the initial.
  void setPicture(const QImage& picture);
  void setBusy(bool busy);
  void setOnPressed(std::function<void()> onPressed);
  bool busy() const { return busy_; }
  bool showsPicture() const { return !picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void updateCursor();

  Look look_;
  QString initial_;
  QImage picture_;
  bool busy_ = false;
  std::function<void()> onPressed_;
  AppLoadingDots* dots_;
};

}  // namespace app

#pragma once

#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/soft_shadow.h"

namespace app {

class TextBlock;

// The card of one notice: tone stripe, message (at most two lines), optional action; it fades
// and scales in over 140 ms and out over 180 ms.
class AppFeedbackNoticeView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 420;
  static constexpr int kStripeHeight = 36;

  AppFeedbackNoticeView(const AppFeedbackNotice& notice, QWidget* parent);

  const AppFeedbackNotice& notice() const { return notice_; }
  bool hasAction() const { return hasAction_; }
  bool isLeaving() const { return leaving_; }
  double presence() const { return presence_; }
  QRect actionRect() const;
  // The card inside the view's shadow margins.
  QRectF cardRect() const;
  static constexpr double kCardRadius = 10;
  QColor toneColor() const;
  QStringList messageLines() const;
  // The size the card takes when `available` is the width between the host's insets.
  QSize sizeFor(int available) const;
  // The host's content behind the card, blurred; painted under the fill.
  void setBackdrop(QImage backdrop);

  void leave();  // fades out and deletes itself

 signals:
  void actionTriggered();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QFont messageFont() const;
  int messageWidth(int cardWidth) const;
  int actionWidth() const;

  AppFeedbackNotice notice_;
  bool hasAction_;
  bool leaving_ = false;
  double presence_ = 0;
  QVariantAnimation animation_;
  QImage backdrop_;
  BoxShadowPainter shadow_;
  TextBlock* measure_;
};

}  // namespace app

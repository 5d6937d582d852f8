#include "app/features/account/account_avatar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_loading_dots.h"

namespace app {

AccountAvatar::AccountAvatar(QWidget* parent)
    : QWidget(parent), dots_(new AppLoadingDots(QColor(Qt::white), 4, 2, 16, this)) {
  setObjectName(QStringLiteral("account-avatar-button"));
  setFixedSize(kSize, kSize);
  setAttribute(Qt::WA_TranslucentBackground);
  dots_->setFixedSize(16, 16);
  dots_->move((kSize - 16) / 2, (kSize - 16) / 2);
  dots_->setAttribute(Qt::WA_TransparentForMouseEvents);
  dots_->hide();
  updateCursor();
}

void AccountAvatar::setLook(const Look& look) {
  look_ = look;
  update();
}

void AccountAvatar::setInitial(const QString& initial) {
  initial_ = initial;
  update();
}

void AccountAvatar::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void AccountAvatar::setBusy(bool busy) {
  busy_ = busy;
  dots_->setVisible(busy);
  updateCursor();
  update();
}

void AccountAvatar::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  updateCursor();
}

void AccountAvatar::updateCursor() { setCursor(onPressed_ && !busy_ ? Qt::PointingHandCursor : Qt::ArrowCursor); }

void AccountAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath clip;
  clip.addEllipse(circle);
  painter.fillPath(clip, look_.fill);
  if (!picture_.isNull()) {
    // Covering the circle: the picture's middle square, scaled.
    const qreal side = std::min(picture_.width(), picture_.height());
    const QRectF source((picture_.width() - side) / 2, (picture_.height() - side) / 2, side, side);
    painter.save();
    painter.setClipPath(clip);
    painter.drawImage(circle, picture_, source);
    painter.restore();
  } else if (!initial_.isEmpty()) {
    painter.setPen(look_.initial);
    painter.setFont(appFont(18, 700));
    painter.drawText(rect(), Qt::AlignCenter, initial_);
  } else {
    // A person's outline: head and shoulders.
    painter.setPen(QPen(look_.initial, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QPointF(kSize / 2.0, 18), 5.5, 5.5);
    painter.drawArc(QRectF(kSize / 2.0 - 10, 26, 20, 16), 0, 180 * 16);
  }
  if (busy_) painter.fillPath(clip, QColor(0, 0, 0, qRound(255 * 0.28)));
  painter.setPen(QPen(look_.border, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(circle);
}

void AccountAvatar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPressed_ && !busy_) {
    onPressed_();
  }
}

}  // namespace app

#include "app/shared/widgets/theme_auth_backdrop.h"

#include <QPainter>
#include <QStackedLayout>

#include <cmath>

#include "app/shared/widgets/artwork.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

ThemeAuthBackdrop::ThemeAuthBackdrop(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QStackedLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);
}

QString ThemeAuthBackdrop::artworkAsset() const {
  const AppTheme& theme = themeOf(this);
  if (!theme.artwork) return {};
  const std::optional<QString>& path =
      theme.brightness == PlatformBrightness::dark ? theme.artwork->guestDark : theme.artwork->guestLight;
  return path.value_or(QString());
}

bool ThemeAuthBackdrop::showsArtwork() const { return Artwork::exists(artworkAsset()); }

void ThemeAuthBackdrop::paintEvent(QPaintEvent*) {
  const QString asset = artworkAsset();
  if (!Artwork::exists(asset)) return;
  // 190 px wide (or the whole width when narrower), scaled to fit, at the bottom right.
  const QSizeF room(std::min<double>(190, width()), height());
  const double dpr = devicePixelRatioF();
  if (asset != drawnAsset_ || room != drawnRoom_ || image_.devicePixelRatio() != dpr) {
    drawnAsset_ = asset;
    drawnRoom_ = room;
    image_ = Artwork::renderFitted(asset, room, dpr);
  }
  QPainter painter(this);
  painter.setOpacity(0.07);
  const QSizeF size = image_.deviceIndependentSize();
  painter.drawImage(QRectF(QPointF(width() - size.width(), height() - size.height()), size), image_);
}

BrandMark::BrandMark(double size, QWidget* parent) : QWidget(parent), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(int(std::lround(size_)), int(std::lround(size_)));
}

QSize BrandMark::sizeHint() const { return {int(std::lround(size_)), int(std::lround(size_))}; }

void BrandMark::paintEvent(QPaintEvent*) {
  const double dpr = devicePixelRatioF();
  if (logo_.isNull() || logo_.devicePixelRatio() != dpr)
    logo_ = Artwork::renderFitted(QString::fromUtf8(kAsset), QSizeF(size()), dpr);
  const QSizeF fitted = logo_.deviceIndependentSize();
  QPainter(this).drawImage(QRectF(QRectF(rect()).center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                           logo_);
}

}  // namespace app

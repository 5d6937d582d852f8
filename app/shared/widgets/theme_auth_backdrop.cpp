#include "app/shared/widgets/theme_auth_backdrop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStackedLayout>

#include <cmath>

#include "app/shared/widgets/app_fonts.h"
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

const QPixmap& ThemeAuthBackdrop::artwork() const {
  const QString asset = artworkAsset();
  ViewEnvironment* env = ViewEnvironment::of(this);
  const QString file = env ? env->resolveAsset(asset) : QString();
  if (file != loadedFile_) {
    loadedFile_ = file;
    pixmap_ = file.isEmpty() ? QPixmap() : QPixmap(file);
  }
  return pixmap_;
}

bool ThemeAuthBackdrop::showsArtwork() const { return !artwork().isNull(); }

void ThemeAuthBackdrop::paintEvent(QPaintEvent*) {
  const QPixmap& image = artwork();
  if (image.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(0.07);
  const double w = std::min<double>(190, width());
  const double h = std::min<double>(height(), w * image.height() / std::max(1, image.width()));
  const double drawW = h * image.width() / std::max(1, image.height());
  painter.drawPixmap(QRectF(width() - drawW, height() - h, drawW, h), image, QRectF(image.rect()));
}

BrandMark::BrandMark(double size, QWidget* parent) : QWidget(parent), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(int(std::lround(size_)), int(std::lround(size_)));
}

QSize BrandMark::sizeHint() const { return {int(std::lround(size_)), int(std::lround(size_))}; }

void BrandMark::paintEvent(QPaintEvent*) {
  if (!loaded_) {
    if (ViewEnvironment* env = ViewEnvironment::of(this)) {
      const QString file = env->resolveAsset(QString::fromUtf8(kAsset));
      if (!file.isEmpty()) {
        logo_ = QPixmap(file);
        loaded_ = true;
      }
    }
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(rect());
  if (!logo_.isNull()) {
    const QSizeF fitted = QSizeF(logo_.size()).scaled(box.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), logo_,
                       QRectF(logo_.rect()));
    return;
  }
  // Without the logo file: the mark drawn in the brand colours.
  const AppColorsScheme& colors = colorsOf(this);
  QLinearGradient gradient(box.topLeft(), box.bottomRight());
  gradient.setColorAt(0, QColor::fromRgba(colors.brand.primary));
  gradient.setColorAt(1, QColor::fromRgba(colors.brand.accentSecondary));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawRoundedRect(box, box.width() * 0.24, box.width() * 0.24);
  painter.setPen(Qt::white);
  painter.setFont(headlineFont(box.height() * 0.62, 700));
  painter.drawText(box, Qt::AlignCenter, QStringLiteral("T"));
}

}  // namespace app

#include "app/shared/theme/theme_reveal_switcher.h"

#include <QPainter>
#include <QResizeEvent>

#include "app/shared/theme/tolvane_theme_circle_clipper.h"

namespace app {

// Paints the captured previous look everywhere outside the circle, so that the live content
// (beneath) shows through inside it.
class ThemeRevealSwitcher::Overlay : public QWidget {
 public:
  explicit Overlay(ThemeRevealSwitcher* switcher) : QWidget(switcher), switcher_(switcher) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
  }
  QPixmap snapshot;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (snapshot.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.addRect(rect());
    outside = outside.subtracted(
        TolvaneThemeCircleClipper::clip(QSizeF(size()), switcher_->centre(), switcher_->progress()));
    p.setClipPath(outside);
    p.drawPixmap(rect(), snapshot);
  }

 private:
  ThemeRevealSwitcher* switcher_;
};

ThemeRevealSwitcher::ThemeRevealSwitcher(AppTheme theme, QString key, std::chrono::milliseconds duration,
                                         QWidget* parent)
    : QWidget(parent), theme_(std::move(theme)), key_(std::move(key)), overlay_(new Overlay(this)) {
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  animation_.setDuration(static_cast<int>(duration.count()));
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    progress_ = value.toDouble();
    overlay_->update();
  });
  connect(&animation_, &QVariantAnimation::finished, this, &ThemeRevealSwitcher::finish);
}

void ThemeRevealSwitcher::setContent(QWidget* content) {
  delete content_;
  content_ = content;
  if (!content) return;
  content->setParent(this);
  content->setGeometry(rect());
  content->show();
  overlay_->raise();
}

void ThemeRevealSwitcher::change(AppTheme theme, QString key, std::function<void()> onFinished,
                                 std::optional<QPointF> from) {
  if (isAnimating()) return;
  centre_ = from;
  overlay_->snapshot = content_ && width() > 0 && height() > 0 ? content_->grab() : QPixmap();
  theme_ = std::move(theme);
  key_ = std::move(key);
  onFinished_ = std::move(onFinished);
  progress_ = 0.0;
  overlay_->setGeometry(rect());
  overlay_->raise();
  overlay_->show();
  emit themeChanged();
  animation_.start();
}

void ThemeRevealSwitcher::reset(AppTheme theme, QString key) {
  onFinished_ = nullptr;
  animation_.stop();
  progress_ = 1.0;
  overlay_->hide();
  overlay_->snapshot = QPixmap();
  theme_ = std::move(theme);
  key_ = std::move(key);
  emit themeChanged();
}

void ThemeRevealSwitcher::finish() {
  progress_ = 1.0;
  overlay_->hide();
  overlay_->snapshot = QPixmap();
  if (auto done = std::exchange(onFinished_, nullptr)) done();
}

void ThemeRevealSwitcher::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (content_) content_->setGeometry(rect());
  overlay_->setGeometry(rect());
}

}  // namespace app

#include "app/shared/widgets/back_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QKeyEvent>

#include "app/shared/widgets/accessibility.h"
#include "app/shared/widgets/animated_icon_tile.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/focus_ring.h"

namespace app {
namespace {

constexpr int kBarHeight = 44;

// The back button: the chevron tile in 8 px of padding, clickable over its rounded box.
class BackButton : public QWidget {
 public:
  BackButton(std::function<void()> onClick, QWidget* parent) : QWidget(parent), onClick_(std::move(onClick)) {
    setFixedSize(48, kBarHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("返回"));
    markAccessibleButton(this);
    tile_ = new AnimatedIconTile(AppGlyph::chevronLeft, AppIconMotion::tiltLeft, 32, 24, std::nullopt, this);
    tile_->move(8, (kBarHeight - 32) / 2);
    // The tile takes hover itself so the icon tilts when the pointer is anywhere on the button.
    tile_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Polish || event->type() == ViewEnvironment::changedEventType())
      tile_->setColor(QColor::fromRgba(colorsOf(this).icon.normal));
    if (event->type() == QEvent::Enter) tile_->play();
    if (event->type() == QEvent::Leave && tile_->controller()) tile_->controller()->reverse();
    return QWidget::event(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintFocusRing(painter, this, QRectF(tile_->geometry()).adjusted(-2, -2, 2, 2), 10);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onClick_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) onClick_();
    else QWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> onClick_;
  AnimatedIconTile* tile_;
};

}  // namespace

BackBar::BackBar(QString title, std::function<void()> onBack, QWidget* trailing, QWidget* parent)
    : QWidget(parent), onBack_(std::move(onBack)), trailing_(trailing) {
  setFixedHeight(kBarHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  title_ = new TextBlock(std::move(title), appFont(17),
                         [](const QWidget* self) { return QColor::fromRgba(colorsOf(self).text.primary); }, this);
  title_->setWrap(false);
  title_->setAlignment(Qt::AlignCenter);
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  backButton_ = new BackButton([this] { goBack(); }, this);
  if (trailing_) trailing_->setParent(this);
}

void BackBar::setTitle(const QString& title) { title_->setText(title); }

void BackBar::goBack() {
  if (onBack_) {
    auto callback = onBack_;
    callback();
    return;
  }
  if (ViewEnvironment* env = ViewEnvironment::of(this)) env->navigate(QStringLiteral("/"));
}

void BackBar::resizeEvent(QResizeEvent*) {
  backButton_->move(0, 0);
  int side = backButton_->width();
  if (trailing_) {
    const QSize hint = trailing_->sizeHint();
    trailing_->setGeometry(width() - hint.width(), (height() - hint.height()) / 2, hint.width(), hint.height());
    side = std::max(side, hint.width());
  }
  // Centred across the whole bar; the sides keep clear of the buttons.
  title_->setGeometry(side, 0, std::max(0, width() - 2 * side), height());
}

}  // namespace app

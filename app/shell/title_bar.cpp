#include "app/shell/title_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/theme_auth_backdrop.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shell/window_button.h"
#include "app/shared/widgets/text_block.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {

TitleBar::TitleBar(QString title, platform::WindowManager* windowManager, QWidget* parent)
    : QWidget(parent),
      windowManager_(windowManager),
      titleLabel_(new TextBlock(std::move(title), appFont(13, 600),
                                [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.primary); })),
      minimize_(new WindowButton(AppGlyph::minimize, false, QStringLiteral("最小化"),
                                 [this] {
                                   if (windowManager_) windowManager_->minimize();
                                 })),
      maximize_(new WindowButton(AppGlyph::maximize, false, QStringLiteral("最大化"), [this] { toggleMaximized(); })),
      close_(new WindowButton(AppGlyph::close, true, QStringLiteral("关闭"), [this] {
        // The main window's close is prevented: this becomes the close request.
        if (windowManager_) windowManager_->close();
      })) {
  setFixedHeight(kHeight);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new BrandMark(18), 0, Qt::AlignVCenter);
  row->addSpacing(8);
  titleLabel_->setWrap(false);
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  titleLabel_->setMinimumWidth(0);
  titleLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(titleLabel_, 1, Qt::AlignVCenter);
  row->addWidget(minimize_);
  row->addWidget(maximize_);
  row->addWidget(close_);
  if (windowManager_) {
    connect(windowManager_, &platform::WindowManager::maximized, this, [this] { setMaximized(true); });
    connect(windowManager_, &platform::WindowManager::unmaximized, this, [this] { setMaximized(false); });
    setMaximized(windowManager_->isMaximized());
  }
}

QSize TitleBar::sizeHint() const { return {480, kHeight}; }

void TitleBar::setMaximized(bool maximized) {
  maximized_ = maximized;
  maximize_->setGlyph(maximized ? AppGlyph::unmaximize : AppGlyph::maximize);
  maximize_->setAccessibleName(maximized ? QStringLiteral("还原") : QStringLiteral("最大化"));
}

void TitleBar::toggleMaximized() {
  if (!windowManager_) return;
  if (windowManager_->isMaximized()) {
    windowManager_->unmaximize();
  } else {
    windowManager_->maximize();
  }
}

QString TitleBar::title() const { return titleLabel_->text(); }

void TitleBar::paintEvent(QPaintEvent*) {}

void TitleBar::mousePressEvent(QMouseEvent* event) {
  // The move starts once the pointer travels: a system move begun on the press would take the
  // pointer from the window and swallow the second click of a double click.
  pressedAt_ = event->button() == Qt::LeftButton ? std::optional(event->position().toPoint()) : std::nullopt;
  event->accept();
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
  if (pressedAt_ && (event->buttons() & Qt::LeftButton) &&
      (event->position().toPoint() - *pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
    pressedAt_.reset();
    if (windowManager_) windowManager_->startDragging();
  }
  event->accept();
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
  pressedAt_.reset();
  event->accept();
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
  pressedAt_.reset();
  if (event->button() == Qt::LeftButton) toggleMaximized();
  event->accept();
}

}  // namespace app

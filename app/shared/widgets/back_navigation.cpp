#include "app/shared/widgets/back_navigation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/shared/widgets/app_modal_route.h"

namespace app {

BackNavigation::BackNavigation(QWidget* page, std::function<void()> goBack)
    : QObject(page), page_(page), goBack_(std::move(goBack)) {
  // The page learns its window when it is shown; the back button goes to the widget under the
  // pointer, which may take presses itself, so it is watched for the whole program.
  page->installEventFilter(this);
  qApp->installEventFilter(this);
}

bool BackNavigation::isBackKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
  if (event.key() == Qt::Key_Left) return mods == Qt::AltModifier;
  return (event.key() == Qt::Key_Escape || event.key() == Qt::Key_Backspace) && mods == Qt::NoModifier;
}

void BackNavigation::goBack() {
  auto back = goBack_;
  if (back) back();
}

bool BackNavigation::eventFilter(QObject* watched, QEvent* event) {
  if (!page_) return false;
  switch (event->type()) {
    case QEvent::Show:
      // Keys the page's controls leave unhandled travel up to the window, as do keys sent while
      // nothing has the focus.
      if (watched == page_ && page_->window() != window_) {
        if (window_) window_->removeEventFilter(this);
        window_ = page_->window();
        if (window_ != page_) window_->installEventFilter(this);
      }
      return false;
    case QEvent::KeyPress:
      if ((watched == window_ || watched == page_) && page_->isVisible() &&
          isBackKey(*static_cast<QKeyEvent*>(event)) && AppModalRoute::openRoutes(page_).isEmpty()) {
        goBack();
        return true;
      }
      return false;
    case QEvent::MouseButtonPress: {
      auto* target = qobject_cast<QWidget*>(watched);
      if (static_cast<QMouseEvent*>(event)->button() != Qt::BackButton || !target || !page_->isVisible() ||
          !(target == page_ || page_->isAncestorOf(target)))
        return false;
      goBack();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace app

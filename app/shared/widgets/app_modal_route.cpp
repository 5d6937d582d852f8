#include "app/shared/widgets/app_modal_route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/banded_paint.h"

namespace app {
namespace {

// Routes sit inside the window's notice host when there is one, so notices stay above dialogs.
QWidget* overlayParentFor(QWidget* context) {
  for (QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* host = qobject_cast<AppFeedbackHost*>(w)) return host;
  }
  QWidget* window = context->window();
  if (auto* host = window->findChild<AppFeedbackHost*>()) return host;
  return window;
}

}  // namespace

AppModalRoute* AppModalRoute::open(QWidget* context, QWidget* content, AppModalOptions options) {
  if (!context || !context->window()) {
    delete content;
    return nullptr;
  }
  return new AppModalRoute(overlayParentFor(context), content, std::move(options));
}

AppModalRoute::AppModalRoute(QWidget* host, QWidget* content, AppModalOptions options)
    : QWidget(host), content_(content), options_(std::move(options)) {
  promise_.start();
  future_ = promise_.future();
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("modal barrier"));
  content_->setParent(this);
  content_->installEventFilter(this);
  host->installEventFilter(this);
  previousFocus_ = QApplication::focusWidget();
  setGeometry(host->rect());
  relayout();
  show();  // a new child is already above its siblings; a notice host lifts its notices above it
  content_->show();
  setFocus(Qt::PopupFocusReason);
}

AppModalRoute::~AppModalRoute() {
  if (!closed_) finish(std::nullopt);
}

AppModalRoute* AppModalRoute::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* route = qobject_cast<const AppModalRoute*>(w)) return const_cast<AppModalRoute*>(route);
  }
  return nullptr;
}

QList<AppModalRoute*> AppModalRoute::openRoutes(const QWidget* widget) {
  QList<AppModalRoute*> out;
  if (!widget || !widget->window()) return out;
  for (AppModalRoute* route : widget->window()->findChildren<AppModalRoute*>()) {
    if (!route->closed_) out << route;
  }
  return out;
}

bool AppModalRoute::closeWith(const QWidget* widget, std::optional<QVariant> result) {
  AppModalRoute* route = of(widget);
  if (!route || route->closed_) return false;
  route->close(std::move(result));
  return true;
}

void AppModalRoute::finish(std::optional<QVariant> result) {
  closed_ = true;
  promise_.addResult(std::move(result));
  promise_.finish();
}

void AppModalRoute::close(std::optional<QVariant> result) {
  if (closed_) return;
  finish(std::move(result));
  hide();
  if (previousFocus_ && previousFocus_->isVisible()) previousFocus_->setFocus(Qt::OtherFocusReason);
  emit closed();
  deleteLater();
}

void AppModalRoute::relayout() {
  if (options_.place) {
    content_->setGeometry(options_.place(size(), content_));
  } else {
    const QRect available = rect().marginsRemoved(options_.insets);
    const QSize hint = content_->sizeHint();
    const int w = std::clamp(hint.width(), 0, std::max(0, available.width()));
    int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : hint.height();
    h = std::clamp(h, 0, std::max(0, available.height()));
    content_->setGeometry(QRect(available.left() + (available.width() - w) / 2,
                                available.top() + (available.height() - h) / 2, w, h));
  }
  update();
}

void AppModalRoute::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool shadow = options_.shadow && content_->isVisible();
  // The translucent barrier and the shadow cover the window: drawn in bands, off Qt's paint threads.
  paintInBands(painter, QRectF(rect()), [&] {
    painter.fillRect(rect(), options_.barrierColor);
    if (shadow) shadowPainter_.paint(painter, QRectF(content_->geometry()), options_.shadow->radius, options_.shadow->color,
                                     options_.shadow->offset, options_.shadow->blur);
  });
}

void AppModalRoute::mousePressEvent(QMouseEvent* event) {
  event->accept();  // nothing below the barrier gets the press
  if (closed_) return;
  const bool outside = !content_->geometry().contains(event->position().toPoint());
  if (outside && options_.barrierDismissible && event->button() == Qt::LeftButton) close();
}

void AppModalRoute::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    if (options_.escapeDismisses) close();
    return;
  }
  event->accept();  // keys never leak to the window under the barrier
}

bool AppModalRoute::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    relayout();
  } else if (watched == content_ && event->type() == QEvent::LayoutRequest) {
    relayout();
  }
  return QWidget::eventFilter(watched, event);
}

bool AppModalRoute::focusNextPrevChild(bool next) {
  // Tab cycles among the route's own widgets.
  QList<QWidget*> chain;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
      chain << w;
  }
  if (chain.isEmpty()) return true;
  const int current = chain.indexOf(QApplication::focusWidget());
  int target = 0;
  if (current < 0) target = next ? 0 : int(chain.size()) - 1;
  else target = int((current + (next ? 1 : chain.size() - 1)) % chain.size());
  chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

}  // namespace app

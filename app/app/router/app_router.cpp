#include "app/app/router/app_router.h"

#include <QApplication>
#include <QResizeEvent>
#include <QTimer>

#include "app/shared/widgets/app_modal_route.h"
#include "common/log.h"

namespace app {

NavigatorView::NavigatorView(QWidget* parent) : QWidget(parent) {}

void NavigatorView::push(QWidget* page, RoutePageKind kind) {
  page->setParent(this);
  pages_.push_back({page, kind, {}});
  pages_.back().entering.start();
  relayout();
  page->raise();
}

void NavigatorView::pop() {
  if (pages_.empty()) return;
  Page page = pages_.back();
  pages_.pop_back();
  if (page.widget && page.kind == RoutePageKind::overlay) {
    // The exit transition shows the page unchanged, then it goes; it turns back an enter
    // transition that is still running from where that has got to.
    const qint64 exitMs = std::min<qint64>(AppRouter::kOverlayTransitionMs, page.entering.elapsed());
    page.widget->raise();
    page.widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && (focus == page.widget || page.widget->isAncestorOf(focus));
    QTimer::singleShot(std::chrono::milliseconds(exitMs), page.widget, &QObject::deleteLater);
    relayout();
    // The keyboard goes back to the page below at once.
    if (hadFocus) {
      focus->clearFocus();
      if (QWidget* below = top()) below->setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  if (page.widget) {
    page.widget->deleteLater();
    page.widget->hide();
  }
  relayout();
}

void NavigatorView::clear() {
  for (Page& page : pages_) {
    if (page.widget) {
      page.widget->hide();
      page.widget->deleteLater();
    }
  }
  pages_.clear();
}

bool NavigatorView::contains(const QWidget* page) const {
  return std::any_of(pages_.begin(), pages_.end(), [page](const Page& p) { return p.widget == page; });
}

void NavigatorView::relayout() {
  std::size_t firstVisible = 0;
  for (std::size_t i = pages_.size(); i-- > 0;) {
    if (pages_[i].kind == RoutePageKind::plain) {
      firstVisible = i;
      break;
    }
  }
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (!pages_[i].widget) continue;
    pages_[i].widget->setGeometry(rect());
    pages_[i].widget->setVisible(i >= firstVisible);
  }
}

void NavigatorView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const Page& page : pages_) {
    if (page.widget) page.widget->setGeometry(rect());
  }
}

AppRouter::AppRouter(std::vector<RouteDefinition> routes, ShellFrame shellFrame, QString initialPath, QObject* parent)
    : QObject(parent), routes_(std::move(routes)), shellFrame_(std::move(shellFrame)), root_(new NavigatorView) {
  if (!go(initialPath)) common::debugLog("windows", QStringLiteral("no route for the initial path %1").arg(initialPath));
}

AppRouter::~AppRouter() {
  // The view belongs to whoever took it; one never taken goes with the router.
  if (root_ && !root_->parent()) delete root_;
}

QWidget* AppRouter::view() const { return root_; }

const RouteDefinition* AppRouter::find(const QString& path) const {
  for (const RouteDefinition& route : routes_) {
    if (route.path == path) return &route;
  }
  return nullptr;
}

std::optional<QString> AppRouter::resolve(const QString& path) const {
  QString current = path;
  // Redirects chain at most once per route; a loop ends as unknown.
  for (std::size_t hops = 0; hops <= routes_.size(); ++hops) {
    const RouteDefinition* route = find(current);
    if (!route) return std::nullopt;
    if (!route->redirect) return current;
    current = *route->redirect;
  }
  return std::nullopt;
}

void AppRouter::ensureShell() {
  if (shellPage_ && root_->contains(shellPage_)) return;
  shell_ = new NavigatorView;
  shellPage_ = shellFrame_ ? shellFrame_(shell_) : shell_.data();
  root_->push(shellPage_, RoutePageKind::plain);
}

bool AppRouter::show(const QString& path, std::any extra, bool replace) {
  const std::optional<QString> target = resolve(path);
  const RouteDefinition* route = target ? find(*target) : nullptr;
  if (!route || !route->build) {
    common::debugLog("windows", QStringLiteral("no route for %1").arg(path));
    return false;
  }
  if (replace) {
    history_.clear();
    root_->clear();
    shell_ = nullptr;
    shellPage_ = nullptr;
  }
  RoutePage page = route->build(RouteMatch{*target, std::move(extra)});
  if (!page.widget) return false;
  if (route->parent == RouteParent::shell) {
    ensureShell();
    shell_->push(page.widget, RoutePageKind::plain);
  } else {
    root_->push(page.widget, page.kind);
  }
  QList<QPointer<QWidget>> covered;
  if (route->parent == RouteParent::root && !replace) {
    for (AppModalRoute* dialog : AppModalRoute::openRoutes(root_)) {
      if (!dialog->isVisible()) continue;
      dialog->hide();
      covered.append(dialog);
    }
    if (!covered.isEmpty()) page.widget->setFocus(Qt::OtherFocusReason);
  }
  history_.push_back({*target, route->parent, page.widget, std::move(covered)});
  emit locationChanged(*target);
  return true;
}

bool AppRouter::go(const QString& path, std::any extra) { return show(path, std::move(extra), true); }
bool AppRouter::push(const QString& path, std::any extra) { return show(path, std::move(extra), false); }

bool AppRouter::canPop() const { return history_.size() > 1; }

void AppRouter::pop() {
  if (!canPop()) return;
  const Entry entry = history_.back();
  history_.pop_back();
  if (entry.parent == RouteParent::shell && shell_) {
    shell_->pop();
  } else {
    root_->pop();
  }
  for (const QPointer<QWidget>& dialog : entry.coveredDialogs) {
    auto* route = qobject_cast<AppModalRoute*>(dialog.data());
    if (!route || route->isClosed()) continue;
    route->show();
    route->setFocus(Qt::OtherFocusReason);
  }
  emit locationChanged(history_.back().path);
}

QString AppRouter::currentPath() const { return history_.empty() ? QString() : history_.back().path; }

QWidget* AppRouter::currentContext() const { return history_.empty() ? nullptr : history_.back().widget.data(); }

}  // namespace app

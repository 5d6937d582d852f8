#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <vector>

namespace app {

// Where a route's page lives: inside the shell (with the title bar) or on the root navigator,
// where it can cover the whole capture surface.
enum class RouteParent { shell, root };

// How a root page is shown: a plain page hides what is below it; an overlay page leaves the page
// below painted. Overlay pages take 300 ms to enter and to leave, showing the page unchanged: the
// first frame is never held back, and a leaving page lets the pointer through to the page below.
enum class RoutePageKind { plain, overlay };

struct RouteMatch {
  QString path;
  std::any extra;
};

struct RoutePage {
  QWidget* widget = nullptr;
  RoutePageKind kind = RoutePageKind::plain;
};

struct RouteDefinition {
  QString path;
  RouteParent parent = RouteParent::shell;
  std::optional<QString> redirect;  // a path that always lands elsewhere
  std::function<RoutePage(const RouteMatch& match)> build;
};

class NavigatorView;

// The main window's one path router: a root navigator (the shell page and the full-surface
// pages) and the shell's navigator (the settings pages). go() replaces the history, push() adds to
// it, pop() goes back one page.
class AppRouter : public QObject {
  Q_OBJECT
 public:
  static constexpr int kOverlayTransitionMs = 300;

  // `shellFrame` wraps the shell navigator (the title bar and the page frame); it is built once,
  // when the first shell route is shown.
  using ShellFrame = std::function<QWidget*(QWidget* shellNavigator)>;

  AppRouter(std::vector<RouteDefinition> routes, ShellFrame shellFrame, QString initialPath = QStringLiteral("/"),
            QObject* parent = nullptr);
  ~AppRouter() override;

  // The root navigator's view; the window root shows it. Owned by the caller once taken.
  QWidget* view() const;

  // Resolves redirects; false when no route has the path.
  bool go(const QString& path, std::any extra = {});
  bool push(const QString& path, std::any extra = {});
  bool canPop() const;
  void pop();

  // The path of the page on top (after redirects).
  QString currentPath() const;
  // The top page's widget: the root navigator's current context.
  QWidget* currentContext() const;
  // The path a request for `path` lands on, or none for an unknown path.
  std::optional<QString> resolve(const QString& path) const;

 signals:
  void locationChanged(const QString& path);

 private:
  struct Entry {
    QString path;
    RouteParent parent;
    QPointer<QWidget> widget;
    // The window's dialogs that a full-surface page was pushed over: out of its way while it is
    // up (they would sit above it and take its input), back when it goes.
    QList<QPointer<QWidget>> coveredDialogs;
  };
  const RouteDefinition* find(const QString& path) const;
  bool show(const QString& path, std::any extra, bool replace);
  void ensureShell();

  std::vector<RouteDefinition> routes_;
  ShellFrame shellFrame_;
  QPointer<NavigatorView> root_;
  QPointer<NavigatorView> shell_;
  QPointer<QWidget> shellPage_;
  std::vector<Entry> history_;
};

// A stack of pages filling one area; the pages from the topmost plain one upwards are visible.
class NavigatorView : public QWidget {
  Q_OBJECT
 public:
  explicit NavigatorView(QWidget* parent = nullptr);

  void push(QWidget* page, RoutePageKind kind);
  // Removes and deletes the top page; an overlay page leaves after its exit transition, which
  // takes as long as its enter transition had run when that is still running.
  void pop();
  void clear();
  int depth() const { return static_cast<int>(pages_.size()); }
  QWidget* top() const { return pages_.empty() ? nullptr : pages_.back().widget.data(); }
  bool contains(const QWidget* page) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Page {
    QPointer<QWidget> widget;
    RoutePageKind kind;
    QElapsedTimer entering;  // since the push
  };
  void relayout();

  std::vector<Page> pages_;
};

}  // namespace app

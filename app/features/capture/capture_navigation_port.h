#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>

namespace app {

// The root navigator as the capture reaches it: hooks the app shell installs while its root
// state lives. The port remembers the pages it pushed, so a capture that ends takes all of its
// own pages away and no other.
class CaptureNavigationPort {
 public:
  struct Hooks {
    std::function<QWidget*()> currentContext;
    std::function<bool(const QString&)> push;
    std::function<bool()> canPop;
    std::function<void()> pop;
    // A push with the route's extra value; without it such pushes fail.
    std::function<bool(const QString&, const std::any&)> pushWithExtra;
  };

  void bind(Hooks hooks) { hooks_ = std::move(hooks); }
  void clear() {
    hooks_ = {};
    pushed_.clear();
  }
  // Throws StateError "capture navigation is not bound" without a push hook.
  void push(const QString& path);
  void push(const QString& path, const std::any& extra);
  // Pops the top page; the page that is on top again takes the keyboard back.
  void popIfPossible();
  // Pops pages this port pushed as long as one of them is on top.
  void popPushedPages();
  QWidget* currentContext() const { return hooks_.currentContext ? hooks_.currentContext() : nullptr; }

 private:
  void pushed(const QString& path, bool ok);
  bool pop();

  Hooks hooks_;
  QList<QPointer<QWidget>> pushed_;
};

}  // namespace app

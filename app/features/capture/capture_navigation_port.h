#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace app {

// The root navigator as the capture reaches it: hooks the app shell installs while its root
// state lives.
class CaptureNavigationPort {
 public:
  struct Hooks {
    std::function<QWidget*()> currentContext;
    std::function<bool(const QString&)> push;
    std::function<bool()> canPop;
    std::function<void()> pop;
  };

  void bind(Hooks hooks) { hooks_ = std::move(hooks); }
  void clear() { hooks_ = {}; }
  // Throws StateError "capture navigation is not bound" without a push hook.
  void push(const QString& path);
  void popIfPossible();
  QWidget* currentContext() const { return hooks_.currentContext ? hooks_.currentContext() : nullptr; }

 private:
  Hooks hooks_;
};

}  // namespace app

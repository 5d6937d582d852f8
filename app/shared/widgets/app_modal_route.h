#pragma once

#include <QColor>
#include <QFuture>
#include <QMargins>
#include <QPointer>
#include <QPromise>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/shared/widgets/soft_shadow.h"

namespace app {

struct BoxShadow {
  QColor color;
  QPointF offset;
  double blur = 0;
  double radius = 0;  // corner radius of the shape casting it
};

struct AppModalOptions {
  QColor barrierColor = QColor::fromRgba(0x80000000);
  bool barrierDismissible = true;  // a click outside the content closes without a result
  bool escapeDismisses = true;     // so does Escape
  // Smallest distance of centred content to the window edges.
  QMargins insets{24, 24, 24, 24};
  // Where the content goes inside the overlay, given the overlay's size; none centres the content
  // (held within the insets) at its size hint.
  std::function<QRect(const QSize& overlaySize, QWidget* content)> place;
  std::optional<BoxShadow> shadow;  // painted under the content's rectangle
};

// One modal layer of a window: a barrier over the window's content with one view on it. Input
// below the barrier is blocked while it is open; keyboard focus stays inside it. It completes its
// result once: with the value passed to close(), or with none when the barrier, Escape or the
// window going away closes it.
class AppModalRoute : public QWidget {
  Q_OBJECT

 public:
  // Opens `content` over the window of `context`. Without a context (or its window) the route is
  // not opened and nullptr is returned; the content is then deleted.
  static AppModalRoute* open(QWidget* context, QWidget* content, AppModalOptions options = {});
  // The route that holds `widget`, or nullptr.
  static AppModalRoute* of(const QWidget* widget);
  // The routes open over the window of `widget`, bottom first.
  static QList<AppModalRoute*> openRoutes(const QWidget* widget);
  // Closes the route that holds `widget` with a result; false when there is none.
  static bool closeWith(const QWidget* widget, std::optional<QVariant> result = std::nullopt);

  ~AppModalRoute() override;

  QWidget* content() const { return content_; }
  QFuture<std::optional<QVariant>> result() const { return future_; }
  bool isClosed() const { return closed_; }
  // Completes the result and removes the route (deleted later).
  void close(std::optional<QVariant> result = std::nullopt);

 signals:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  AppModalRoute(QWidget* host, QWidget* content, AppModalOptions options);
  void relayout();
  void finish(std::optional<QVariant> result);

  QWidget* content_;
  AppModalOptions options_;
  QPointer<QWidget> previousFocus_;
  BoxShadowPainter shadowPainter_;
  QPromise<std::optional<QVariant>> promise_;
  QFuture<std::optional<QVariant>> future_;
  bool closed_ = false;
};

// Opens `content` modally and gives its result converted to T; none when closed without a result
// or with a value that is not a T.
template <class T>
QFuture<std::optional<T>> showAppModal(QWidget* context, QWidget* content, AppModalOptions options = {}) {
  AppModalRoute* route = AppModalRoute::open(context, content, std::move(options));
  if (!route) {
    QPromise<std::optional<T>> none;
    none.start();
    none.addResult(std::nullopt);
    none.finish();
    return none.future();
  }
  return route->result().then([](std::optional<QVariant> value) -> std::optional<T> {
    if (!value || !value->canConvert<T>()) return std::nullopt;
    return value->value<T>();
  });
}

}  // namespace app

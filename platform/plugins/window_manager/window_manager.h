#pragma once

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

// Set on a window pinned through `WindowManager::setAlwaysOnTop`: the pin is the window manager's
// above state, not Qt's stays-on-top flag, so whoever stacks windows (the capture surface keeps
// pinned windows above itself) reads this property.
inline constexpr char kPinnedAboveProperty[] = "tolvanePinnedAbove";

// What waitUntilReadyToShow applies before the window is first shown. Unset fields leave the
// window as it is.
struct WindowOptions {
  std::optional<QSize> size;
  bool center = false;
  std::optional<QSize> minimumSize;
  std::optional<QSize> maximumSize;
  std::optional<bool> alwaysOnTop;
  std::optional<bool> skipTaskbar;
  std::optional<QString> title;
  std::optional<QColor> backgroundColor;
  bool transparentBackground = false;  // must be given before the native window exists
  bool titleBarHidden = false;         // a frameless window; the app draws its own title bar
};

// Window management of one engine's top-level window (the view's window()), on Qt and, for
// always on top, skip taskbar and opacity, the EWMH properties of the X11 window (changing
// Qt's window flags on a shown window re-creates it). Events are signals.
class WindowManager : public QObject {
  Q_OBJECT

 public:
  explicit WindowManager(QWidget* view, QObject* parent = nullptr);
  ~WindowManager() override;

  QWidget* window() const;

  // Applies the options to the (created, still hidden) native window, then runs `ready` on the
  // event loop; the future finishes after `ready` returned.
  QFuture<void> waitUntilReadyToShow(const WindowOptions& options, std::function<void()> ready = {});

  void show();  // shows and raises without taking the focus; focus() takes it
  void hide();
  void focus();
  void blur();  // lowers the window and drops its keyboard focus
  void minimize();
  void maximize();
  void unmaximize();
  void restore();
  bool isVisible() const;
  bool isMaximized() const;
  bool isMinimized() const;
  bool isFocused() const;

  // A close request, as from the title bar's close button or the window manager's.
  void close();
  // Closes the window even when closing is prevented, without a close request. Returns at once;
  // the close runs from the event loop, so a window whose close tears down this plug-in's engine
  // never frees it while it runs. The engine keeps ownership of the widget.
  void destroy();
  // While prevented, a close request does not close the window; only closeRequested is emitted.
  void setPreventClose(bool prevent);
  bool isPreventClose() const { return preventClose_; }

  // Hands the pointer to the window manager for a native move or resize; call while a mouse
  // button is down. False when the platform cannot do it.
  bool startDragging();
  bool startResizing(Qt::Edges edges);

  void setAlwaysOnTop(bool onTop);
  bool isAlwaysOnTop() const { return alwaysOnTop_; }
  void setOpacity(double opacity);  // clamped to [0, 1]
  double opacity() const;
  void setSkipTaskbar(bool skip);
  bool isSkipTaskbar() const { return skipTaskbar_; }
  void setFrameless(bool frameless);
  void setTitle(const QString& title);

  // The outer rectangle, frame included, in logical desktop coordinates.
  QRect bounds() const;
  void setBounds(const QRect& bounds);
  void setMinimumSize(const QSize& size);
  void setMaximumSize(const QSize& size);

  // Quiet time after the last move or resize event before moved()/resized() report its end.
  static constexpr int kSettleMs = 200;

 signals:
  void closeRequested();
  void focused();
  void blurred();
  void maximized();
  void unmaximized();
  void minimized();
  void restored();
  void moving(const QRect& bounds);
  void moved(const QRect& bounds);  // the end of a move
  void resizing(const QRect& bounds);
  void resized(const QRect& bounds);  // the end of a resize

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyStates(bool mapped);
  void onStateChange(Qt::WindowStates before);

  QPointer<QWidget> window_;
  bool preventClose_ = false;
  bool destroying_ = false;
  bool alwaysOnTop_ = false;
  bool skipTaskbar_ = false;
  bool statesAfterMap_ = false;
  std::optional<double> opacity_;
  QTimer moveSettle_;
  QTimer resizeSettle_;
};

}  // namespace platform

#pragma once

#include <QObject>
#include <QRect>
#include <functional>
#include <memory>

class QSystemTrayIcon;
class QWidget;

namespace host {

// The one notification-area icon. Adding fails while no tray host runs; the owner retries.
class TrayIcon : public QObject {
  Q_OBJECT
 public:
  // `owner` is the main window, named in the trace lines.
  explicit TrayIcon(const QWidget* owner, QObject* parent = nullptr);
  ~TrayIcon() override;

  // Removes any icon we still show, then adds it again.
  bool addTrayIcon();
  void removeTrayIcon();
  bool isShown() const;
  // The icon's rectangle on the screen; empty when unknown.
  QRect geometry() const;
  // Calls `then` once, on this thread, after the icon's first paint in a tray that embeds it, or
  // after `limit` (a tray that draws the icon itself, or none).
  void afterFirstPaint(int limitMs, std::function<void()> then);

 signals:
  void clicked();       // left click or double click
  void menuRequested();  // right click or the context-menu key

 private:
  const QWidget* owner_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace host

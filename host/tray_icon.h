#pragma once

#include <QObject>
#include <QRect>
#include <memory>

class QSystemTrayIcon;

namespace host {

// The one notification-area icon. Adding fails while no tray host runs; the owner retries.
class TrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit TrayIcon(QObject* parent = nullptr);
  ~TrayIcon() override;

  // Removes any icon we still show, then adds it again.
  bool addTrayIcon();
  void removeTrayIcon();
  bool isShown() const;
  // The icon's rectangle on the screen; empty when unknown.
  QRect geometry() const;

 signals:
  void clicked();       // left click or double click
  void menuRequested();  // right click or the context-menu key

 private:
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace host

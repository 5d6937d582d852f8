#pragma once

#include <QObject>
#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace platform::system {

class XConnection;

// Tells when a tray host takes over the system tray of our screen. A new tray host announces
// itself with a MANAGER client message on the root window; icons shown before it came are gone
// and must be docked again.
class TrayHostWatcher : public QObject {
  Q_OBJECT
 public:
  explicit TrayHostWatcher(QObject* parent = nullptr);
  ~TrayHostWatcher() override;

  // False when the display cannot be reached; no signal comes then.
  bool isWatching() const { return notifier_ != nullptr; }
  // The selection a tray host of our screen owns, such as "_NET_SYSTEM_TRAY_S0".
  static QByteArray traySelectionName(int screenNumber);

 signals:
  void trayHostAppeared();

 private:
  void readEvents();

  std::unique_ptr<XConnection> x_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::uint32_t managerAtom_ = 0;
  std::uint32_t selectionAtom_ = 0;
};

}  // namespace platform::system

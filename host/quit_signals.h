#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace host {

// Turns SIGTERM, SIGINT and SIGHUP into a normal end of the event loop, so the program's end runs
// as after a quit from the tray. The handler only writes one byte to a pipe (async-signal-safe);
// the loop reads it. A second signal while the program ends kills it as usual.
class QuitSignals : public QObject {
  Q_OBJECT
 public:
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;
  bool isInstalled() const { return notifier_ != nullptr; }

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace host

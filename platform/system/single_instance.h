#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

#include "common/expected.h"

namespace platform::system {

inline constexpr char kNormalInstanceName[] = "Tolvane.SingleInstance";
inline constexpr char kTestInstanceName[] = "Tolvane.TestInstance";
inline constexpr char kShowSettingsMessage[] = "Tolvane.ShowSettings";

// One running copy per user and instance name: an flock on "<name>.lock" and a
// Unix socket "<name>.socket" in the private runtime folder (plain POSIX sockets: the network
// stack is not loaded for this).
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Acquire { Primary, HeldElsewhere };

  explicit SingleInstance(QString instanceName, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Takes the lock without waiting. An error when the folder (runtimeDirectory's codes) or the lock
  // file ("lockFailed") cannot be used.
  common::Expected<Acquire> acquire();
  // Primary only ("notPrimary"): listens for messages from later starts of the same user; an error
  // when the folder (runtimeDirectory's codes) or the socket ("listenFailed") cannot be used.
  common::Expected<void> listen();
  void release();
  bool isPrimary() const { return lockFd_ >= 0; }

  static constexpr std::chrono::milliseconds kAnswerTimeout{5000};

  // A later start: delivers `message` to the primary of `instanceName`, trying to connect
  // `attempts` times `interval` apart, then waits up to `answerTimeout` for the primary to confirm
  // it took the message (a hung primary still accepts connections). Blocks. Errors: "noPrimary"
  // when nobody could be reached, "noAnswer" when the primary did not confirm in time.
  static common::Expected<void> sendMessage(const QString& instanceName, const QString& message, int attempts = 50,
                                            std::chrono::milliseconds interval = std::chrono::milliseconds(50),
                                            std::chrono::milliseconds answerTimeout = kAnswerTimeout);

 signals:
  void messageReceived(const QString& message);

 private:
  struct Listener;
  void acceptConnection();

  QString name_;
  int lockFd_ = -1;
  std::unique_ptr<Listener> listener_;
};

}  // namespace platform::system

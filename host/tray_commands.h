#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "common/json.h"

namespace host {

// Turns a tray command id into one event for the app. Until the app has said it listens
// ("initializeTray"), the latest command is held in one slot.
class TrayCommands {
 public:
  struct Hooks {
    // Sends an event on the lifecycle channel; unset while there is no channel.
    std::function<void(const QString& method, std::optional<common::Json> argument)> send;
    std::function<void()> hideMainWindow;  // before a capture
    std::function<void()> removeTrayIcon;  // before exit
    std::function<bool()> startupChecked;
    std::function<bool()> bubbleChecked;
  };

  explicit TrayCommands(Hooks hooks);

  void dispatchTrayCommand(int commandId);
  // The app listens from now on; a held command is delivered at once.
  void markChannelReady();
  void setChannelAvailable(bool available) { channelAvailable_ = available; }

  bool channelReady() const { return channelReady_; }
  int pendingTrayCommand() const { return pending_; }

 private:
  Hooks hooks_;
  bool channelReady_ = false;
  bool channelAvailable_ = false;
  int pending_ = 0;
};

}  // namespace host

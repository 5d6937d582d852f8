#pragma once

class QWidget;

namespace platform {
class BinaryMessenger;
}

namespace host {

// Where the main window's inference service plugs in: set up once the view exists and before
// the lifecycle channel, torn down after the tray icon is gone and before the channel.
class InferenceSlot {
 public:
  virtual ~InferenceSlot() = default;
  virtual void setUp(platform::BinaryMessenger& messenger, QWidget* window) = 0;
  virtual void tearDown() = 0;
  // A request is likely soon (a capture is on the screen, its dock a click away): what the first
  // one needs may be made ready now.
  virtual void preload() {}
};

}  // namespace host

#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/tool_input.h"
#include "common/clock.h"

namespace platform {
class FileSelector;
}  // namespace platform

namespace app {

class InputFileRule;

// What picking an image from the screenshot bubble works with.
struct ScreenshotBubbleImageSelection {
  QPointer<platform::FileSelector> files;
  // The main window's rule for files that messages name; the chosen file joins it.
  std::weak_ptr<InputFileRule> inputRule;
  // Shows the image in the tool the coordinator picks for it.
  std::function<QCoro::Task<void>(ToolInput)> open;
  const common::Clock* clock = &common::systemClock();
};

// The code of the failure the bubble shows as a notice: its message is for the user.
inline constexpr auto kBubbleImageRefused = "IMAGE_REFUSED";

// Asks for one image file, decodes it off the event loop and opens it as an uploaded image. A
// cancelled dialog does nothing; a file that cannot be read (or is no regular file, or too large)
// or is no image opens nowhere and fails with a ChannelError `kBubbleImageRefused` whose message
// names the file.
QCoro::Task<void> selectImageFromScreenshotBubble(ScreenshotBubbleImageSelection selection);

}  // namespace app

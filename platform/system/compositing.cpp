#include "platform/system/compositing.h"

#include "platform/system/x_connection.h"

namespace platform::system {

bool compositingManagerRunning() {
  const XConnection x;
  return x.isValid() && x.hasCompositingManager();
}

}  // namespace platform::system

#include "app/core/capture/capture_errors.h"

#include "app/core/foundation/storage/app_errors.h"

namespace app {

QString captureErrorText(const std::exception& error) {
  if (const auto* e = dynamic_cast<const CaptureError*>(&error)) return e->message();
  if (const auto* e = dynamic_cast<const StateError*>(&error)) return e->message();
  if (const auto* e = dynamic_cast<const FileSystemError*>(&error)) return e->message() + QStringLiteral(": ") + e->path();
  return QString::fromUtf8(error.what());
}

}  // namespace app

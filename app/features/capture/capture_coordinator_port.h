#pragma once

#include <QString>

#include <any>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/features/capture/capture_output.h"

namespace app {

// What the capture controller asks of the tool-window coordinator, named after its capture
// operations. The defaults do nothing: with no coordinator installed no tool window is in the way
// and nobody waits for the capture.
class CaptureCoordinatorPort {
 public:
  virtual ~CaptureCoordinatorPort() = default;

  // Hides what is in the way; the snapshot goes back to restoreAfterCapture.
  virtual QCoro::Task<std::any> prepareForCapture() { co_return std::any(); }
  virtual QCoro::Task<void> restoreAfterCapture(std::any /*snapshot*/) { co_return; }
  virtual QCoro::Task<void> restoreCaptureRequester() { co_return; }
  virtual void failCaptureRequest() {}
  virtual QCoro::Task<void> deliverCapturedInput(QString /*cropPath*/, std::optional<double> /*endToEndMs*/,
                                                 CaptureOutput /*output*/) {
    co_return;
  }
  // The tool kind that asked for this capture, if one did.
  virtual std::optional<QString> captureRequester() const { return std::nullopt; }
};

}  // namespace app

#pragma once

#include <QString>

#include <optional>

namespace app {

// The timing of an OCR or a translation chosen in the capture dock, as the dock starts it: the id
// travels with the transfer and ties the tool's later reports to the dock click.
class DockRequestTimings {
 public:
  virtual ~DockRequestTimings() = default;

  virtual QString beginOcr() = 0;
  // With `inheritOcrClock`, a translation of a running OCR measurement's id counts from its click.
  virtual QString beginTranslation(std::optional<QString> requestId, bool inheritOcrClock) = 0;
  virtual void cancelOcr(const QString& id) = 0;
  virtual void cancelTranslation(const QString& id) = 0;
};

}  // namespace app

#pragma once

#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace app {

// The desktop picture taken once a visible capture or colour pick opened, for the agent to look at.
struct AiAgentDesktopObservation {
  QString path;  // a PNG file
  bool formatKnown = false;   // a decoder knows the file
  std::optional<QSize> size;  // none when decoding it failed
};

// The region the user confirmed in a visible capture.
struct AiAgentConfirmedCapture {
  QString path;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  QString sourceLabel;  // the input's kind name
  std::optional<QString> originalPath;
  std::optional<QString> resultPath;
};

}  // namespace app

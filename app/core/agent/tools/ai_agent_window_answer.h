#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "common/json.h"

namespace app {

// What one of the desktop's windows answered an agent's request: the entries the tools decide by,
// read once, and the answer itself, which the model is shown as it came.
struct AiAgentWindowAnswer {
  common::Json answer;  // as received; a map when the window understood the request
  bool isMap = false;
  std::optional<bool> ok;  // "ok" when it is a boolean
  std::optional<QString> code;
  std::optional<QString> error;
  std::optional<QString> message;
  std::optional<QString> path;        // not empty
  std::optional<QString> resultPath;  // not empty
  std::optional<std::int64_t> width;  // numbers cut to their integer part
  std::optional<std::int64_t> height;
  // The first non-blank text under "text", "ocrText", "translatedText", "translation" or
  // "content", trimmed, then the same under "data".
  std::optional<QString> text;
};

}  // namespace app

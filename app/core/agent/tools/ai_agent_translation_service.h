#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "common/json.h"

namespace app {

// Translates a text for the agent (the window's translation gateway in a tool-group window).
// Answers a map with "ok" and, on refusal, "code" and "error"; may throw.
class AiAgentTranslationService {
 public:
  virtual ~AiAgentTranslationService() = default;
  virtual QCoro::Task<common::Json> translate(QString text, QString source, QString target,
                                              std::optional<QString> modelId, std::optional<QString> profile,
                                              QString requestId) = 0;
};

}  // namespace app

#pragma once

#include <QString>
#include <QStringList>

namespace app {

struct CloudOcrParsedResponse {
  QString text;
  QString languageHint;
  QStringList warnings;
};

// The vision model's answer: one JSON object {"text", "languageHint", "warnings"}, possibly in
// one Markdown code fence. Fails with CloudOcrFailure (emptyResponse, invalidResponse).
struct CloudOcrResponseParser {
  static CloudOcrParsedResponse parse(const QString& content);
};

}  // namespace app

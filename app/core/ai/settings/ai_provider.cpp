#include "app/core/ai/settings/ai_provider.h"

namespace app {

QString aiApiFormatLabel(AiApiFormat format) {
  switch (format) {
    case AiApiFormat::chatCompletions: return QStringLiteral("Chat Completions");
    case AiApiFormat::responses: return QStringLiteral("OpenAI Responses");
    case AiApiFormat::anthropicMessages: return QStringLiteral("Anthropic Messages");
  }
  return {};
}

}  // namespace app

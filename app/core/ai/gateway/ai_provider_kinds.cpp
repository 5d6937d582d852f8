#include "app/core/ai/gateway/ai_provider_kinds.h"

#include <QUrl>

#include "app/core/ai/gateway/ai_http_exchange.h"

namespace app::ai {
namespace {

QString signature(const AiProviderTarget& provider) {
  return QStringList{provider.id, provider.name, provider.presetId.value_or(QString()), provider.baseUrl}
      .join(QLatin1Char(' '))
      .toLower();
}

}  // namespace

bool isDeepSeekProvider(const AiProviderTarget& provider) { return signature(provider).contains(QLatin1String("deepseek")); }

bool isMiniMaxProvider(const AiProviderTarget& provider) { return signature(provider).contains(QLatin1String("minimax")); }

bool supportsReasoningSplit(const AiProviderTarget& provider, const QString& modelId) {
  return (provider.baseUrl.toLower() + QLatin1Char(' ') + modelId).toLower().contains(QLatin1String("minimax"));
}

QString aiEndpoint(const AiProviderTarget& provider) {
  QString base = provider.baseUrl.trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  if (provider.apiFormat == ConfiguredAiApiFormat::anthropicMessages) {
    if (base.endsWith(QLatin1String("/messages"))) return base;
    if (base.endsWith(QLatin1String("/v1"))) return base + QStringLiteral("/messages");
    return base + QStringLiteral("/v1/messages");
  }
  if (base.endsWith(QLatin1String("/responses")) || base.endsWith(QLatin1String("/chat/completions"))) return base;
  return base + (provider.apiFormat == ConfiguredAiApiFormat::responses ? QStringLiteral("/responses")
                                                                         : QStringLiteral("/chat/completions"));
}

bool isAllowedProviderUrl(const QString& url) { return AiHttpExchange::isAllowedUrl(QUrl(url, QUrl::StrictMode)); }

}  // namespace app::ai

#include "app/core/ai/settings/ai_connection_tester.h"

#include <QElapsedTimer>

#include "app/core/ai/gateway/ai_http_exchange.h"
#include "common/json.h"

namespace app {

using common::Json;

QUrl AiConnectionTester::endpoint(const QString& baseUrl, AiApiFormat format) {
  QString base = baseUrl.trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  for (const char* suffix : {"/chat/completions", "/responses", "/messages"})
    if (base.endsWith(QLatin1String(suffix))) return QUrl(base, QUrl::StrictMode);
  switch (format) {
    case AiApiFormat::chatCompletions: base += QStringLiteral("/chat/completions"); break;
    case AiApiFormat::responses: base += QStringLiteral("/responses"); break;
    case AiApiFormat::anthropicMessages: base += QStringLiteral("/messages"); break;
  }
  return QUrl(base, QUrl::StrictMode);
}

QByteArray AiConnectionTester::requestBody(const QString& model, AiApiFormat format) {
  Json body = Json::object();
  const Json ping = Json::array({Json{{"role", "user"}, {"content", "ping"}}});
  body["model"] = model.toStdString();
  switch (format) {
    case AiApiFormat::chatCompletions:
      body["messages"] = ping;
      body["max_tokens"] = 1;
      break;
    case AiApiFormat::responses:
      body["input"] = "ping";
      body["max_output_tokens"] = 1;
      body["store"] = false;
      break;
    case AiApiFormat::anthropicMessages:
      body["max_tokens"] = 1;
      body["messages"] = ping;
      break;
  }
  return QByteArray::fromStdString(common::writeJson(body));
}

QString AiConnectionTester::responseMessage(const QByteArray& body) {
  if (const std::optional<Json> parsed = common::parseJson(body.toStdString()); parsed && parsed->is_object()) {
    const auto error = parsed->find("error");
    if (error != parsed->end() && error->is_object()) {
      const auto message = error->find("message");
      if (message != error->end() && message->is_string()) return QString::fromStdString(message->get<std::string>());
    }
    const auto message = parsed->find("message");
    if (message != parsed->end() && message->is_string()) return QString::fromStdString(message->get<std::string>());
  }
  const QString text = QString::fromUtf8(body).trimmed();
  if (text.isEmpty()) return QStringLiteral("供应商返回错误");
  if (text.size() <= 240) return text;
  // Never cut a surrogate pair in two.
  return text.left(text.at(239).isHighSurrogate() ? 239 : 240);
}

QCoro::Task<std::int64_t> AiConnectionTester::test(AiProvider provider, QString apiKey) {
  QElapsedTimer stopwatch;
  stopwatch.start();
  const QUrl url = endpoint(provider.baseUrl, provider.apiFormat);
  if (!ai::AiHttpExchange::isAllowedUrl(url)) throw AiConnectionException(QStringLiteral("带 API Key 的 Base URL 必须使用 https（本机地址除外）"));
  const std::chrono::milliseconds limit = std::chrono::seconds(provider.timeoutSeconds);
  ai::AiHttpExchange::Headers headers{{"Content-Type", "application/json"}};
  const QByteArray key = apiKey.toUtf8();
  if (provider.apiFormat == AiApiFormat::anthropicMessages) {
    headers.emplace_back("x-api-key", key);
    headers.emplace_back("anthropic-version", "2023-06-01");
  } else {
    headers.emplace_back("Authorization", "Bearer " + key);
  }
  ai::AiHttpReply reply;
  try {
    reply = co_await ai::fetchHttp("POST", url, std::move(headers), requestBody(provider.model, provider.apiFormat),
                                   {limit, limit, limit});
  } catch (const ai::AiHttpError&) {
    throw AiConnectionException(QStringLiteral("网络或超时错误，请检查地址和网络"));
  }
  const int status = reply.status.value_or(500);
  if (status >= 200 && status <= 299) co_return stopwatch.elapsed();
  if (status >= 300 && status <= 399)
    throw AiConnectionException(QStringLiteral("供应商返回了重定向（HTTP %1），请检查 Base URL").arg(status));
  throw AiConnectionException(responseMessage(reply.body));
}

}  // namespace app

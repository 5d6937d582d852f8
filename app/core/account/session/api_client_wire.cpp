#include "app/core/account/session/api_client_wire.h"

#include <cmath>

#include "app/core/account/session/api_exception.h"
#include "app/core/account/session/api_reply_wire.h"
#include "app/core/foundation/storage/token_store.h"
#include "common/random_name.h"

namespace app::account {
namespace {

using ai::AiHttpError;

constexpr qsizetype kMaxReplyBytes = 8 << 20;

ApiException transportFailure(const AiHttpError& error) {
  switch (error.kind()) {
    case AiHttpError::Kind::connectTimeout:
    case AiHttpError::Kind::sendTimeout:
    case AiHttpError::Kind::receiveTimeout:
    case AiHttpError::Kind::connection:
      return ApiException(ApiFailureKind::offline, QString::fromUtf8("网络异常，请检查网络连接"));
    default:
      // A refused certificate, a cancellation, an oversized reply.
      return ApiException(ApiFailureKind::application, QString::fromUtf8("请求失败，请稍后重试"));
  }
}

ApiException statusFailure(int status, const QByteArray& body) {
  const ApiFailureKind kind = status == 401  ? ApiFailureKind::unauthorized
                              : status >= 500 ? ApiFailureKind::server
                                              : ApiFailureKind::application;
  if (const auto parsed = common::parseJson(body.toStdString()); parsed && parsed->is_object()) {
    const auto it = parsed->find("message");
    if (it != parsed->end() && !it->is_null()) return ApiException(kind, jsonValueText(*it));
  }
  return ApiException(kind, kind == ApiFailureKind::server ? QString::fromUtf8("服务暂时不可用，请稍后重试")
                                                           : QString::fromUtf8("请求失败，请稍后重试"));
}

common::Json checkEnvelope(const QByteArray& body) {
  const auto parsed = common::parseJson(body.toStdString());
  if (!parsed || !parsed->is_object()) throw contractFailure(QString::fromUtf8("服务响应格式无效"));
  const auto code = parsed->find("code");
  if (code == parsed->end() || !code->is_number()) throw contractFailure(QString::fromUtf8("服务响应缺少错误码"));
  const double value = std::trunc(code->get<double>());
  if (value == 0) return *parsed;
  const auto message = parsed->find("message");
  const QString text = message == parsed->end() || message->is_null() ? QString::fromUtf8("请求失败") : jsonValueText(*message);
  throw ApiException(value == 401 ? ApiFailureKind::unauthorized : ApiFailureKind::application, text);
}

QByteArray multipartBody(const std::vector<ApiFormFile>& files, const QByteArray& boundary) {
  QByteArray body;
  for (const ApiFormFile& file : files) {
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + file.field + "\"\r\n";
    body += "Content-Type: " + (file.contentType.isEmpty() ? QByteArray("application/octet-stream") : file.contentType) +
            "\r\n\r\n";
    body += file.bytes + "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return body;
}

// Outside the coroutine: GCC 12 miscompiles braced literals inside coroutine bodies.
ai::AiHttpExchange::Headers acceptJson() { return {{"Accept", "application/json"}}; }

}  // namespace

QString ApiClient::serviceHost() { return QString::fromUtf8("service.tolvane.app"); }

QUrl ApiClient::defaultBaseUrl() {
  QUrl url;
  url.setScheme(QString::fromUtf8("https"));
  url.setHost(serviceHost());
  url.setPort(88);
  url.setPath(QString::fromUtf8("/api"));
  return url;
}

ai::AiHttpExchange::Timeouts ApiClient::defaultTimeouts() {
  using namespace std::chrono_literals;
  // The exchange always has a send timer; a day stands for none.
  return {.connect = 10s, .send = 24h, .receive = 15s};
}

ApiClient::ApiClient(TokenStore& tokenStore) : ApiClient(tokenStore, Config{}) {}

ApiClient::ApiClient(TokenStore& tokenStore, Config config)
    : tokenStore_(tokenStore), baseUrl_(std::move(config.baseUrl)), timeouts_(config.timeouts) {}

QCoro::Task<common::Json> ApiClient::call(QByteArray method, QString path, ApiCallArgs args) {
  // Read for every request, never cached: signing in or out counts from the next request.
  const std::optional<QString> token = co_await tokenStore_.read();
  ai::AiHttpExchange::Headers headers = acceptJson();
  if (token && !token->isEmpty()) headers.emplace_back("Authorization", "Bearer " + token->toUtf8());

  QUrl url = baseUrl_;
  // Paths arrive percent-encoded where they carry ids.
  url.setPath(baseUrl_.path() + path, QUrl::TolerantMode);
  if (!args.query.empty()) {
    QByteArray query;
    for (const auto& [name, value] : args.query) {
      if (!query.isEmpty()) query += '&';
      query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
  }

  QByteArray body;
  if (args.form) {
    const QByteArray boundary = "tolvane-" + common::randomFileNameChars(24).toLatin1();
    body = multipartBody(*args.form, boundary);
    headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
  } else if (args.data) {
    body = QByteArray::fromStdString(common::writeJson(*args.data));
    headers.emplace_back("Content-Type", "application/json");
  }

  ai::AiHttpReply reply;
  try {
    reply = co_await ai::fetchHttp(method, url, headers, body, timeouts_, {}, kMaxReplyBytes);
  } catch (const AiHttpError& error) {
    throw transportFailure(error);
  }
  const int status = reply.status.value_or(0);
  if (status < 200 || status > 299) throw statusFailure(status, reply.body);
  co_return checkEnvelope(reply.body);
}

}  // namespace app::account

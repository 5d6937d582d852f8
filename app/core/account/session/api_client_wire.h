#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/ai/gateway/ai_http_exchange.h"
#include "common/json.h"

namespace app {
class TokenStore;
}

namespace app::account {

// One file part of a multipart form, sent without a file name.
struct ApiFormFile {
  QByteArray field;
  QByteArray contentType;
  QByteArray bytes;
};

struct ApiCallArgs {
  std::optional<common::Json> data;             // a JSON body
  std::optional<std::vector<ApiFormFile>> form;  // a multipart body; `data` is then not sent
  std::vector<std::pair<QString, QString>> query;
};

// The client of the maker's service: adds the stored session token to every request, unwraps the
// {code, message, data} envelope and turns every failure into one ApiException.
struct ApiClientConfig;

class ApiClient {
 public:
  static constexpr int kProjectId = 12;
  using Config = ApiClientConfig;

  // HTTPS to the service host, port 88, base path "/api".
  static QUrl defaultBaseUrl();
  static QString serviceHost();
  // Connect 10 s, receive 15 s, no send time-out.
  static ai::AiHttpExchange::Timeouts defaultTimeouts();

  explicit ApiClient(TokenStore& tokenStore);
  ApiClient(TokenStore& tokenStore, Config config);

  int projectId() const { return kProjectId; }
  TokenStore& tokenStore() const { return tokenStore_; }

  // The envelope, only when its code is 0; throws ApiException.
  QCoro::Task<common::Json> call(QByteArray method, QString path, ApiCallArgs args = {});

 private:
  TokenStore& tokenStore_;
  QUrl baseUrl_;
  ai::AiHttpExchange::Timeouts timeouts_;
};

struct ApiClientConfig {
  QUrl baseUrl = ApiClient::defaultBaseUrl();
  ai::AiHttpExchange::Timeouts timeouts = ApiClient::defaultTimeouts();
};

}  // namespace app::account

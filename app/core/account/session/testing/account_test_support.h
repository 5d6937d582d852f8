#pragma once

#include <QSslCertificate>
#include <QTemporaryDir>

#include <memory>

#include "app/core/account/session/api_client_wire.h"
#include "app/core/foundation/storage/installation_identity_store.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/core/foundation/storage/token_store.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "tests/support/http/loopback_http_server.h"

// The trusted test authority of this process, made on first use.
const tolvane::test::TestCertificates& trustedTestCertificates();

// A private config folder, the session keyring's token store and an API client aimed at a
// loopback HTTPS server signed by the trusted test authority.
struct AccountTestBench {
  AccountTestBench();

  QTemporaryDir config;
  tolvane::test::LoopbackHttpServer server{{.tls = trustedTestCertificates()}};
  platform::SecureStorage storage;
  app::SecureSecretStore secrets{storage};
  std::unique_ptr<app::TokenStore> tokens;
  std::shared_ptr<app::account::ApiClient> api;
};

#include "app/core/account/session/testing/account_test_support.h"

#include "common/wait_for_task.h"

using tolvane::test::TestCertificates;

const TestCertificates& trustedTestCertificates() {
  static const TestCertificates certificates = [] {
    TestCertificates made = TestCertificates::create("Tolvane test authority");
    tolvane::test::trustTestAuthority(made.authority);
    return made;
  }();
  return certificates;
}

AccountTestBench::AccountTestBench() {
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  tokens = std::make_unique<app::TokenStore>(secrets, app::InstallationIdentityStore::forCurrentUser());
  common::waitForTask(tokens->clear());
  app::account::ApiClient::Config apiConfig;
  apiConfig.baseUrl = QUrl(server.baseUrl() + "/api");
  api = std::make_shared<app::account::ApiClient>(*tokens, apiConfig);
}


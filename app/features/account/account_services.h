#pragma once

#include <memory>

#include "app/core/account/session/account_controller.h"
#include "app/core/account/session/api_client_wire.h"
#include "app/core/account/session/auth_client.h"
#include "app/core/account/session/legal_documents.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/core/foundation/storage/token_store.h"

namespace platform {
class SecureStorage;
}

namespace app {

class Prefs;

// The main window's side of the maker's service: the token store on the secure store, the
// account's own API client and controller, the shared client for reports and release checks,
// and the legal documents.
struct AccountServices {
  AccountServices(platform::SecureStorage& storage, Prefs& prefs);

  SecureSecretStore secrets;
  TokenStore tokens;
  std::shared_ptr<account::ApiClient> accountApi;
  std::shared_ptr<account::ApiClient> sharedApi;
  account::AccountController controller;
  account::LegalDocumentStore legal;
};

}  // namespace app

#include "app/features/account/account_services.h"

#include "app/core/account/session/avatar_image.h"
#include "app/core/foundation/storage/installation_identity_store.h"

namespace app {

AccountServices::AccountServices(platform::SecureStorage& storage, Prefs& prefs)
    : secrets(storage),
      tokens(secrets, InstallationIdentityStore::forCurrentUser()),
      accountApi(std::make_shared<account::ApiClient>(tokens)),
      sharedApi(std::make_shared<account::ApiClient>(tokens)),
      controller(tokens, std::make_shared<account::AuthClient>(accountApi, tokens), account::compressAvatarForUpload),
      legal(prefs) {}

}  // namespace app

#pragma once

#include <cstdint>

#include "app/core/account/updates/client_release_client.h"
#include "common/json.h"

// The release endpoints' replies, validated strictly; every format failure is a contract
// ApiException.
namespace app::updates {

// The envelope of an upgrade answer read into a result.
ClientUpgradeResult readClientUpgrade(const common::Json& envelope);
// The service's project id.
std::int64_t readProjectConfig(const common::Json& envelope);

}  // namespace app::updates

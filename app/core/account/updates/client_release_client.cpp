#include "app/core/account/updates/client_release_client.h"

#include "app/core/account/session/api_client_wire.h"
#include "app/core/account/updates/client_release_wire.h"

namespace app::updates {
namespace {

using common::Json;

// Built outside the coroutines: GCC 12 miscompiles braced literals inside them.
account::ApiCallArgs upgradeQuery(int projectId) {
  account::ApiCallArgs args;
  args.query = {{"projectId", QString::number(projectId)}, {"platform", "linux"}, {"arch", "x64"},
                {"currentVersion", ClientReleaseClient::currentVersion()},
                {"currentBuildNumber", ClientReleaseClient::currentBuildNumber()}, {"channel", "stable"}};
  return args;
}

account::ApiCallArgs configQuery(int projectId) {
  account::ApiCallArgs args;
  args.query = {{"projectId", QString::number(projectId)}};
  return args;
}

}  // namespace

ClientReleaseClient::ClientReleaseClient(std::shared_ptr<account::ApiClient> api, int projectId)
    : api_(std::move(api)), projectId_(projectId) {}

QCoro::Task<std::int64_t> ClientReleaseClient::projectConfig() {
  const auto api = api_;
  account::ApiCallArgs args = configQuery(projectId_);
  const Json envelope = co_await api->call("GET", QString::fromUtf8("/client/project/config"), std::move(args));
  co_return readProjectConfig(envelope);
}

QCoro::Task<ClientUpgradeResult> ClientReleaseClient::clientUpgrade() {
  const auto api = api_;
  account::ApiCallArgs args = upgradeQuery(projectId_);
  const Json envelope = co_await api->call("GET", QString::fromUtf8("/client/upgrade/desktop"), std::move(args));
  co_return readClientUpgrade(envelope);
}

}  // namespace app::updates

#include "app/core/foundation/channel/app_distribution.h"

#include <QUrlQuery>

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/channel/windows_window_lifecycle.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace app {

AppDistribution::AppDistribution(WindowsWindowLifecycle& lifecycle, Launcher launcher, QString storeProductId)
    : lifecycle_(lifecycle), launcher_(std::move(launcher)), storeProductId_(std::move(storeProductId)) {}

QUrl AppDistribution::productPageLink() const {
  QUrl link(QStringLiteral("ms-windows-store://pdp/"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("ProductId"), storeProductId_);
  link.setQuery(query);
  return link;
}

QCoro::Task<bool> AppDistribution::isStorePackage() { co_return co_await lifecycle_.isStorePackage(); }

void AppDistribution::openStore() {
  const platform::UrlLaunchResult result = launcher_ ? launcher_(productPageLink()) : platform::UrlLaunchResult{};
  if (!result.ok) throw StateError(QStringLiteral("无法打开 Microsoft Store，请从商店库检查更新"));
}

}  // namespace app

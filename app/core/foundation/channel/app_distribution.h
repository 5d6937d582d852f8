#pragma once

#include <QString>
#include <QUrl>

#include <functional>

#include <qcoro/qcorotask.h>

namespace platform {
struct UrlLaunchResult;
}  // namespace platform

namespace app {

class WindowsWindowLifecycle;

// Whether the program runs as a store package, and the way to its store page.
class AppDistribution {
 public:
  using Launcher = std::function<platform::UrlLaunchResult(const QUrl& url)>;

  // `storeProductId` is a deployment setting.
  AppDistribution(WindowsWindowLifecycle& lifecycle, Launcher launcher, QString storeProductId);

  // The store's product-page link: ms-windows-store://pdp/?ProductId=<id>.
  QUrl productPageLink() const;
  // False for a null reply and for a host without the channel.
  QCoro::Task<bool> isStorePackage();
  // Throws StateError "无法打开 Microsoft Store，请从商店库检查更新" when the link does not open.
  void openStore();

 private:
  WindowsWindowLifecycle& lifecycle_;
  Launcher launcher_;
  QString storeProductId_;
};

}  // namespace app

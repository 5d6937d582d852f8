#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app::account {
class ApiClient;
}

namespace app::updates {

enum class UpgradeDeliveryMode {
  directDownload,  // "direct_download": a package the application downloads, checks and installs
  baiduCloud,      // "baidu_cloud": a share link opened in the browser, with its access code
};

struct UpdateAvailable {
  QString message;
  QString version;
  QString buildNumber;
  UpgradeDeliveryMode deliveryMode = UpgradeDeliveryMode::directDownload;
  QUrl packageUrl;
  QString accessCode;
  std::optional<QString> sha256;
  std::optional<std::int64_t> packageBytes;
  QString releaseNotes;
  // The fingerprint of the key the package is signed with (see UpdatePackageSignature).
  std::optional<QString> signatureThumbprint;
};

// The answer of a release check: an update, or nothing newer (with the service's message).
struct ClientUpgradeResult {
  QString message;
  std::optional<UpdateAvailable> update;
};

// Asks the service whether a newer build of this application exists and validates the answer
// strictly; every format failure is a contract ApiException.
class ClientReleaseClient {
 public:
  static QString currentVersion() { return QStringLiteral("1.0.1"); }
  static QString currentBuildNumber() { return QStringLiteral("2"); }
  // The package form of this build's releases, checked on the URL's path.
  static QString packageSuffix() { return QStringLiteral(".deb"); }

  ClientReleaseClient(std::shared_ptr<account::ApiClient> api, int projectId);

  // The service's project id; throws ApiException.
  QCoro::Task<std::int64_t> projectConfig();
  QCoro::Task<ClientUpgradeResult> clientUpgrade();

 private:
  std::shared_ptr<account::ApiClient> api_;
  int projectId_;
};

}  // namespace app::updates

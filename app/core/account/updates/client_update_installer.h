#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/account/updates/client_release_client.h"
#include "common/cancel_token.h"

namespace app::updates {

struct DownloadedInstaller {
  QString path;           // "<base>.deb", whose length and SHA-256 matched
  QString signaturePath;  // "<base>.deb.sig", the detached signature beside it
};

// Turns a validated direct-download update into a package handed to the system's installer:
// downloads it into a private per-user folder with Range resume, checks its length and
// SHA-256, and, once the user confirms, checks its Ed25519 signature through the very descriptor
// whose bytes are then installed. Failures are UpdateInstallFailure.
class ClientUpdateInstaller {
 public:
  using Progress = std::function<void(std::int64_t received, std::int64_t total)>;
  using LaunchInstaller = std::function<void(const QString& packagePath)>;  // throws when it cannot start
  using LaunchUrl = std::function<void(const QUrl& url)>;

  struct Options {
    QString folder;  // empty: "tolvane-update" in the private temporary folder
    QByteArray publicKey;  // empty: the built-in release key
    std::chrono::milliseconds connectTimeout{15'000};
    // No byte for this long ends the transfer with downloadFailed; the part file stays.
    std::chrono::milliseconds idleTimeout{30'000};
    LaunchInstaller launchInstaller;  // empty: pkexec apt-get install
    LaunchUrl launchExternalUrl;      // empty: xdg-open
  };

  explicit ClientUpdateInstaller(Options options);

  QCoro::Task<DownloadedInstaller> download(UpdateAvailable update, common::CancelToken cancel, Progress progress);
  QCoro::Task<void> verifyAndLaunch(DownloadedInstaller installer, UpdateAvailable update);
  void openFallbackUrl(const UpdateAvailable& update);
  void discard(const DownloadedInstaller& installer);

  // "Tolvane-<version>-<build>".
  static QString baseName(const UpdateAvailable& update);
  static void defaultLaunchInstaller(const QString& packagePath);
  static void defaultLaunchUrl(const QUrl& url);

  const QString& folder() const { return folder_; }

 private:
  struct Paths;
  QCoro::Task<void> transfer(const UpdateAvailable& update, const Paths& paths, bool resume, common::CancelToken cancel,
                             Progress progress);
  QCoro::Task<int> downloadPart(common::CancelToken cancel, std::int64_t offset, const Progress& progress,
                                const QString& partPath, const UpdateAvailable& update);
  QCoro::Task<QByteArray> fetchSignature(const QUrl& url, common::CancelToken cancel);

  Options options_;
  QString folder_;
  QNetworkAccessManager network_;
};

}  // namespace app::updates

#include "platform/plugins/url_launcher/url_launcher.h"

#include <QDesktopServices>

namespace platform {

UrlLauncher::UrlLauncher(QObject* parent) : QObject(parent) {}

bool UrlLauncher::isAllowed(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
  if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
  if (scheme == QLatin1String("file")) return url.isLocalFile() && !url.toLocalFile().isEmpty();
  return false;
}

UrlLaunchResult UrlLauncher::launch(const QUrl& url) {
  if (!isAllowed(url)) {
    return {false, QStringLiteral("url launcher: refused \"%1\": only http, https, mailto and file links are opened")
                       .arg(url.toDisplayString())};
  }
  if (!QDesktopServices::openUrl(url)) {
    return {false, QStringLiteral("url launcher: no application opened \"%1\"").arg(url.toDisplayString())};
  }
  return {true, {}};
}

}  // namespace platform

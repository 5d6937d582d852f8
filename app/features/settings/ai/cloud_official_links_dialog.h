#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

#include "app/core/ai/catalog/cloud_provider_preset.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace app {

// Opens an address in the system's browser; by default through the platform's URL launcher.
using OfficialUrlOpener = std::function<platform::UrlLaunchResult(const QUrl& url)>;

// The official addresses of a built-in preset: open one (only catalog addresses over https) or
// copy it. Failures of opening go to `message`; the dialog stays open.
class CloudOfficialLinksDialog : public QWidget {
  Q_OBJECT

 public:
  CloudOfficialLinksDialog(const CloudProviderPreset& preset, std::function<void(const QString&)> message,
                           OfficialUrlOpener open = {}, QWidget* parent = nullptr);

  // Checks the address against the catalog, then asks the launcher.
  void open(const QString& address);
  void copy(const QString& address);
  QList<QWidget*> tiles() const { return tiles_; }

 private:
  std::function<void(const QString&)> message_;
  OfficialUrlOpener opener_;
  QList<QWidget*> tiles_;
};

QFuture<void> showCloudOfficialLinksDialog(QWidget* context, std::function<void(const QString&)> message,
                                           const CloudProviderPreset& preset, OfficialUrlOpener open = {});

}  // namespace app

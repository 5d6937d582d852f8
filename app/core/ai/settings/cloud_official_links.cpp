#include "app/core/ai/settings/cloud_official_links.h"

#include "app/core/ai/catalog/cloud_provider_catalog.h"

namespace app {

std::vector<CloudOfficialLink> cloudOfficialLinksFor(const CloudProviderPreset& preset) {
  std::vector<CloudOfficialLink> links;
  if (!preset.createKeyUrl.isEmpty())
    links.push_back({CloudOfficialLinkKind::createKey, QStringLiteral("创建 Key"), preset.createKeyUrl});
  if (!preset.billingUrl.isEmpty())
    links.push_back({CloudOfficialLinkKind::billing, QStringLiteral("充值 / 计费"), preset.billingUrl});
  if (!preset.documentationUrl.isEmpty())
    links.push_back({CloudOfficialLinkKind::documentation, QStringLiteral("使用说明"), preset.documentationUrl});
  return links;
}

const QSet<QString>& CloudOfficialUrlPolicy::allowedUrls() {
  static const QSet<QString> urls = [] {
    QSet<QString> out;
    const auto add = [&out](const QString& url) {
      if (!url.isEmpty()) out.insert(QUrl(url).toString());
    };
    for (const CloudProviderPreset& preset : CloudProviderCatalog::presets()) {
      add(preset.createKeyUrl);
      add(preset.billingUrl);
      add(preset.documentationUrl);
      for (const CloudModelDescriptor& model : preset.bundledModels) add(model.officialSourceUrl.value_or(QString()));
    }
    return out;
  }();
  return urls;
}

bool CloudOfficialUrlPolicy::isAllowed(const QUrl& url) {
  return url.isValid() && url.scheme() == QLatin1String("https") && allowedUrls().contains(url.toString());
}

}  // namespace app

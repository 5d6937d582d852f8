#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <vector>

#include "app/core/ai/catalog/cloud_provider_preset.h"

namespace app {

enum class CloudOfficialLinkKind { createKey, billing, documentation };

struct CloudOfficialLink {
  CloudOfficialLinkKind kind;
  QString label;
  QString url;
};

// Create key, billing and documentation, each only when the preset has the address.
std::vector<CloudOfficialLink> cloudOfficialLinksFor(const CloudProviderPreset& preset);

// Only addresses of the built-in catalog, over https, are ever opened.
class CloudOfficialUrlPolicy {
 public:
  static bool isAllowed(const QUrl& url);
  // Every official address of the built-in presets and their models.
  static const QSet<QString>& allowedUrls();
};

}  // namespace app

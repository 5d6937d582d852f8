#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include "app/core/ai/settings/ai_provider.h"
#include "app/features/settings/ai/cloud_official_links_dialog.h"

namespace app {

class AiSettingsController;
class CloudCredentialStore;
class CloudModelCatalogDiscovery;

// What the AI settings page and the provider editor use.
struct AiSettingsServices {
  AiSettingsController* controller = nullptr;
  CloudCredentialStore* credentials = nullptr;
  CloudModelCatalogDiscovery* discovery = nullptr;
  // none: AiConnectionTester::test
  std::function<QCoro::Task<std::int64_t>(AiProvider provider, QString apiKey)> testConnection;
  OfficialUrlOpener openUrl;  // none: the platform's URL launcher
  std::function<std::int64_t()> nowMicros;  // none: the wall clock
  // "provider id:capability" of every cloud use the user agreed to in this engine's run.
  std::shared_ptr<QSet<QString>> acknowledgements = std::make_shared<QSet<QString>>();
};

}  // namespace app

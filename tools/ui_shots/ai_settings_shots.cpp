#include "tools/ui_shots/ai_settings_shots.h"

#include <QTemporaryDir>

#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/agent/capabilities/ai_agent_capabilities_controller.h"
#include "app/core/ai/settings/ai_provider_drafts.h"
#include "app/core/ai/settings/ai_settings_controller.h"
#include "app/core/ai/settings/ai_settings_repository.h"
#include "app/features/settings/ai/ai_agent_capabilities_page.h"
#include "app/features/settings/ai/ai_model_dialog.h"
#include "app/features/settings/ai/ai_settings_page.h"
#include "app/features/settings/ai/cloud_official_links_dialog.h"
#include "app/features/settings/page_test_support.h"
#include "app/shared/theme/qt_app_theme.h"
#include "app/shared/widgets/app_modal_route.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using testing::PageWindow;

// Providers held in memory: a picture needs no keyring.
class PictureRepository : public AiSettingsRepository {
 public:
  QCoro::Task<AiSettingsSnapshot> load() override {
    AiSettingsSnapshot copy = snapshot;  // co_return would move from a member
    co_return copy;
  }
  QCoro::Task<void> save(std::vector<AiProvider>, QString) override { co_return; }
  QCoro::Task<void> writeApiKey(QString, QString) override { co_return; }
  AiSettingsSnapshot snapshot;
};

AiProvider sampleProvider(const char* presetId, const char* name, bool enabled) {
  AiProvider p = providerFromPreset(CloudProviderCatalog::forId(presetId), 1);
  p.id = QStringLiteral("sample-") + presetId;
  p.name = QString::fromUtf8(name);
  p.enabled = enabled;
  p.credentialReady = true;
  p.hasKey = true;
  return p;
}

std::unique_ptr<PageWindow> window(QWidget* page, QSize size, bool dark) {
  auto w = std::make_unique<PageWindow>(page, size, dark);
  applyQtTheme(w->window.get(), w->window.env->theme());
  PageWindow::settle();
  return w;
}

}  // namespace

void aiSettingsShots(const std::function<void(QWidget*, const QString&)>& save) {
  PictureRepository repository;
  AiProvider ocr = sampleProvider("openai", "OpenAI", true);
  AiModel vision;
  vision.id = "vision-ocr";
  vision.name = "Vision OCR";
  vision.storedApplicationCapabilities = CloudCapabilities{CloudCapability::ocr, CloudCapability::translation};
  vision.storedAiCapabilities = AiModelCapabilities{};
  ocr.models.push_back(vision);
  AiProvider idle = sampleProvider("openai", "", false);
  idle.id = "sample-idle";
  for (AiModel& m : idle.models) m.enabled = false;
  repository.snapshot.providers = {ocr, idle, sampleProvider(kTencentProfessionalOcrPresetId, "腾讯云 OCR", true)};

  for (bool dark : {false, true}) {
    const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
    AiSettingsController controller([&repository]() -> AiSettingsRepository& { return repository; });
    AiSettingsServices services;
    services.controller = &controller;
    auto* page = new AiSettingsPage(services);
    auto w = window(page, {480, 780}, dark);
    save(w->window.get(), "ai-settings-" + look + ".png");
    page->openProvider(ocr.id);
    save(w->window.get(), "ai-provider-editor-" + look + ".png");
    AiModelDialog::show(w->window.get(), vision, {});
    save(w->window.get(), "ai-model-dialog-" + look + ".png");
    for (AppModalRoute* route : AppModalRoute::openRoutes(w->window.get())) route->close();
    showCloudOfficialLinksDialog(w->window.get(), [](const QString&) {}, CloudProviderCatalog::forId("openai"));
    save(w->window.get(), "ai-official-links-" + look + ".png");
    for (AppModalRoute* route : AppModalRoute::openRoutes(w->window.get())) route->close();
    PageWindow::settle();

    QTemporaryDir dir;
    platform::PreferenceStore store(dir.filePath("preferences.json"));
    Prefs prefs([&store] { return &store; });
    AiAgentCapabilitiesController capabilities{AiAgentCapabilityPreferences(prefs)};
    auto c = window(new AiAgentCapabilitiesPage(capabilities), {480, 780}, dark);
    save(c->window.get(), "ai-capabilities-" + look + ".png");
  }
}

}  // namespace app

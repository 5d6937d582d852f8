// The professional cloud OCR card: ready only with an enabled provider of its preset (or the
// preset itself) whose SecretId and SecretKey are stored in the session's keyring; the page offers
// it under that name.
#include "app/features/ocr/professional_ocr_readiness.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/features/ocr/ocr_controller.h"
#include "app/features/ocr/ocr_test_gateway.h"
#include "app/features/ocr/ocr_window_page.h"
#include "app/shared/widgets/widget_test_support.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/secure_storage/secure_storage.h"

namespace app {
namespace {

using common::waitForTask;

class ProfessionalOcrReadinessTest : public ::testing::Test {
 protected:
  void SetUp() override { forgetPairs(); }
  void TearDown() override { forgetPairs(); }
  ProfessionalOcrReadiness read(const char* providers) {
    if (providers) {
      EXPECT_TRUE(waitForTask(prefs.setString("settings.aiProviders", QString::fromUtf8(providers))));
    }
    return waitForTask(readProfessionalOcrReadiness(prefs, credentials));
  }
  void storePair(const QString& providerId, const QString& secretKey = "key") {
    waitForTask(credentials.write(providerId, "secretId", "id"));
    waitForTask(credentials.write(providerId, "secretKey", secretKey));
  }
  // The keyring outlives a run.
  void forgetPairs() {
    for (const QString& id : {QString::fromLatin1(kProfessionalOcrPresetId), QStringLiteral("off"), QStringLiteral("half"),
                             QStringLiteral("mine"), QStringLiteral("my cloud/1")})
      for (const char* field : {"secretId", "secretKey"}) waitForTask(credentials.remove(id, field));
  }

  QTemporaryDir folder;
  platform::PreferenceStore store{folder.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  platform::SecureStorage storage;
  SecureSecretStore secrets{storage};
  CloudCredentialStore credentials{secrets};
};

TEST_F(ProfessionalOcrReadinessTest, TheFirstEnabledProviderWithBothSecretsDecides) {
  // No provider of the preset: the preset's own credentials.
  EXPECT_FALSE(read(nullptr).ready);
  storePair(kProfessionalOcrPresetId);
  EXPECT_TRUE(read(nullptr).ready);
  EXPECT_FALSE(read(nullptr).name.has_value());
  EXPECT_TRUE(read(R"({"not": "a list"})").ready) << "another shape reads as no providers";

  // Providers of the preset decide, whatever the preset's own credentials say.
  const char* providers = R"([{"id": "openai", "preset_id": "openai"},
    {"id": "off", "name": "关闭的", "preset_id": "tencent-cloud-professional-cn", "enabled": false},
    {"id": "half", "name": "缺密钥", "preset_id": "tencent-cloud-professional-cn"},
    {"id": "  ", "preset_id": "tencent-cloud-professional-cn"},
    {"id": "mine", "name": "  我的腾讯云  ", "preset_id": "tencent-cloud-professional-cn"}])";
  storePair("off");
  storePair("half", "   ");
  EXPECT_FALSE(read(providers).ready) << "disabled or without a SecretKey";
  storePair("mine");
  const ProfessionalOcrReadiness ready = read(providers);
  EXPECT_TRUE(ready.ready);
  EXPECT_EQ(ready.name, "我的腾讯云");

  // Two ids that differ only in characters a name cannot hold keep their own secrets.
  storePair("my cloud/1");
  EXPECT_FALSE(read(R"([{"id": "my_cloud_1", "preset_id": "tencent-cloud-professional-cn"}])").ready);
  EXPECT_TRUE(read(R"([{"id": "my cloud/1", "preset_id": "tencent-cloud-professional-cn"}])").ready);

  EXPECT_THROW(read("{not json"), std::exception);
}

TEST_F(ProfessionalOcrReadinessTest, ThePageOffersTheReadyServiceUnderItsName) {
  testing::ScriptedGateway gateway;
  OcrControllerDependencies c;
  c.gateway = &gateway;
  OcrController controller(std::move(c));
  testing::TestWindow window({720, 420});
  const auto pageWith = [&](std::optional<ProfessionalOcrReadiness> readiness) {
    OcrWindowPageDependencies d;
    d.controller = &controller;
    if (readiness) d.professionalOcrReadiness = [readiness]() -> QCoro::Task<ProfessionalOcrReadiness> { co_return *readiness; };
    auto* page = new OcrWindowPage(std::move(d), window.get());
    page->show();
    testing::settle();
    return page;
  };
  OcrWindowPage* page = pageWith(ProfessionalOcrReadiness{true, QStringLiteral("我的腾讯云")});
  const UnifiedModelCardData& card = page->modelCards().back();
  EXPECT_EQ(card.cardId, kProfessionalOcrCardId);
  EXPECT_TRUE(card.cloudAvailable);
  EXPECT_EQ(card.title, "我的腾讯云");
  delete page;

  page = pageWith(std::nullopt);
  EXPECT_FALSE(page->modelCards().back().cloudAvailable);
  EXPECT_EQ(page->modelCards().back().title, "云端识别·专业版");
  delete page;
}

}  // namespace
}  // namespace app

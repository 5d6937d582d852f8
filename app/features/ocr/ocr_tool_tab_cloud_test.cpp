// The OCR tab's cloud path as a tool-group window mounts it: a provider configured in the engine's
// preferences with its key in the session's keyring is offered, and a picture is read by that
// provider's vision model through the AI gateway (a loopback provider here).
#include "app/features/ocr/ocr_tool_tab.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "app/core/ai/catalog/ai_provider_catalog_repository.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/features/ocr/ocr_controller.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::Json;
using common::waitForTask;

class OcrToolTabCloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Json providers = Json::parse(R"([{"id":"tab-vision","name":"Vision","enabled":true,
        "models":[{"id":"v1","name":"Vision One","input_types":["image"],"capabilities":["textInput","imageInput","ocr"]}]}])");
    providers[0]["base_url"] = (server.baseUrl() + "/v1").toStdString();
    // Another engine's settings write: the same preference file and keyring.
    waitForTask(settings.storeProviders(providers, QStringLiteral("tab-vision")));
    waitForTask(settings.credentials().writeApiKey(QStringLiteral("tab-vision"), QStringLiteral("sk-tab")));
    waitForTask(prefs.setString("settings.ocrCloudConsent", QStringLiteral("[\"tab-vision\"]")));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    input.kind = ToolInputKind::uploadedImage;
    input.path = folder.filePath("shot.png");
    input.width = 40;
    input.height = 20;
    ASSERT_TRUE(picture.save(input.path, "PNG"));
  }
  void TearDown() override { waitForTask(settings.credentials().remove(QStringLiteral("tab-vision"), QStringLiteral("apiKey"))); }

  OcrToolTab::Links links() {
    OcrToolTab::Links links;
    links.preferences = [this] { return &store; };
    links.secrets = &storage;
    return links;
  }

  LoopbackHttpServer server;
  QTemporaryDir folder;
  platform::PreferenceStore store{folder.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  platform::SecureStorage storage;
  SecureSecretStore secrets{storage};
  AiProviderCatalogRepository settings{prefs, secrets};
  ToolInput input;
};

TEST_F(OcrToolTabCloudTest, OffersTheConfiguredVisionModelAndReadsAPictureWithIt) {
  OcrToolTab tab(links());
  OcrController& controller = tab.controller();
  const std::vector<CloudOcrModelOption> offered = waitForTask(controller.availableCloudModels());
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].providerId, "tab-vision");
  EXPECT_EQ(offered[0].cloudModelId, "v1");
  EXPECT_TRUE(offered[0].credentialReady);

  Json reply{{"choices", Json::array({{{"message", {{"role", "assistant"},
                                                    {"content", R"({"text":"云端识别的文字","languageHint":"zh","warnings":[]})"}}}}})}};
  server.enqueue(HttpReply::json(200, QByteArray::fromStdString(reply.dump())));
  waitForTask(controller.acceptInput(input));
  waitForTask(controller.selectCloudModel(offered[0].providerId, offered[0].cloudModelId, offered[0].label));
  EXPECT_EQ(controller.state().status, OcrStatus::success);
  EXPECT_EQ(controller.state().recognizedText, "云端识别的文字");
  EXPECT_EQ(controller.state().source, OcrSource::cloud);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/v1/chat/completions");
  EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Bearer sk-tab");
  waitForTask(controller.preferenceWritesDone());
}

TEST_F(OcrToolTabCloudTest, WithoutASecureStoreNoCloudModelIsOffered) {
  OcrToolTab::Links bare = links();
  bare.secrets = nullptr;
  OcrToolTab tab(std::move(bare));
  EXPECT_TRUE(waitForTask(tab.controller().availableCloudModels()).empty());
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace app

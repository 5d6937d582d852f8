// The AI settings pages in a shown window, on a real preference file and the session's keyring,
// against loopback servers and llama.cpp's own server.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/ai/catalog/cloud_model_catalog.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/ai/gateway/testing/llama_server_process.h"
#include "app/core/agent/capabilities/ai_agent_capabilities_controller.h"
#include "app/core/ai/settings/ai_provider_drafts.h"
#include "app/core/ai/settings/ai_settings_controller.h"
#include "app/core/ai/settings/ai_settings_repository.h"
#include "app/core/ai/settings/cloud_official_links.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/features/settings/ai/ai_agent_capabilities_page.h"
#include "app/features/settings/ai/ai_editor_controls.h"
#include "app/features/settings/ai/ai_model_dialog.h"
#include "app/features/settings/ai/ai_provider_editor_page.h"
#include "app/features/settings/ai/ai_settings_page.h"
#include "app/features/settings/ai/cloud_official_links_dialog.h"
#include "app/features/settings/page_test_support.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/settings_action_button.h"
#include "common/uuid.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::waitForTask;
using testing::click;
using testing::PageWindow;

bool waitUntil(const std::function<bool()>& done, int ms = 20000) { return QTest::qWaitFor(done, ms); }

AppModalRoute* topRoute(QWidget* over) {
  const QList<AppModalRoute*> routes = AppModalRoute::openRoutes(over);
  return routes.isEmpty() ? nullptr : routes.last();
}

// Answers the dialog on top, as its buttons would.
void answer(QWidget* over, std::optional<QVariant> value) {
  ASSERT_TRUE(waitUntil([&] { return topRoute(over) != nullptr; }));
  topRoute(over)->close(std::move(value));
  PageWindow::settle();
}

void type(AiTextInput* input, const QString& text) {
  input->field()->selectAll();
  QTest::keyClick(input->field(), Qt::Key_Backspace);
  for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, input->field(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

class AiSettingsPagesTest : public ::testing::Test {
 protected:
  ~AiSettingsPagesTest() override {
    for (const QString& id : written) waitForTask(credentials.remove(id, "apiKey"));
  }
  void open() {
    page = new AiSettingsPage(services());
    window = std::make_unique<PageWindow>(page, QSize{560, 900});
    ASSERT_TRUE(waitUntil([&] { return !controller.state().isLoading; }));
    PageWindow::settle();
  }
  AiSettingsServices services() {
    AiSettingsServices s;
    s.controller = &controller;
    s.credentials = &credentials;
    s.discovery = &discovery;
    s.acknowledgements = acknowledgements;
    return s;
  }
  AiProviderEditorPage* editor() { return page->editor(); }
  QByteArray preferenceFile() {
    QFile file(dir.filePath("preferences.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void testOnce() {
    click(editor()->testButton());
    ASSERT_TRUE(waitUntil([&] { return !editor()->isTesting(); }));
  }

  QApplication& app = testing::testApp();
  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  platform::SecureStorage storage;
  SecureSecretStore secrets{storage};
  CloudCredentialStore credentials{secrets};
  LocalAiSettingsRepository repository{prefs, secrets};
  AiSettingsController controller{[this]() -> AiSettingsRepository& { return repository; }};
  CloudModelCatalogHttpDiscovery discovery{prefs};
  std::shared_ptr<QSet<QString>> acknowledgements = std::make_shared<QSet<QString>>();
  QStringList written;
  AiSettingsPage* page = nullptr;
  std::unique_ptr<PageWindow> window;
};

TEST_F(AiSettingsPagesTest, CreateTestRefreshAndSaveAProvider) {
  ai::testing::LlamaServerProcess llama;
  if (!llama.start()) GTEST_SKIP() << "llama-server is not built or did not start";
  open();
  EXPECT_TRUE(page->rows().isEmpty());
  click(page->addButton());
  ASSERT_TRUE(editor());
  EXPECT_EQ(editor()->draft().presetId, "custom-ai");
  EXPECT_TRUE(editor()->draft().id.startsWith("provider-custom-ai-"));
  EXPECT_TRUE(editor()->headerSwitch()->value());
  const QString id = editor()->draft().id;
  written << id;

  editor()->selectPreset("openai");  // what the preset menu's choice does
  EXPECT_EQ(editor()->draft().id, id);
  EXPECT_EQ(editor()->draft().presetId, "openai");
  type(editor()->nameInput(), "本机 llama");
  type(editor()->urlInput(), llama.baseUrl());
  type(editor()->credentialInput("apiKey"), ai::testing::LlamaServerProcess::kApiKey);
  EXPECT_EQ(editor()->credentialInput("apiKey")->field()->echoMode(), QLineEdit::Password);

  testOnce();
  ASSERT_TRUE(editor()->testResult());
  EXPECT_EQ(editor()->testResult()->status, AiTestStatus::success) << editor()->testResult()->message.toStdString();
  EXPECT_TRUE(editor()->testResult()->message.startsWith("连接成功 · "));

  ASSERT_TRUE(editor()->modelSection()->refreshButton());
  click(editor()->modelSection()->refreshButton());
  ASSERT_TRUE(waitUntil([&] { return !editor()->isDiscovering(); }));
  ASSERT_FALSE(editor()->draft().models.empty());
  EXPECT_EQ(editor()->localFeedback(), QString("已刷新 %1 个模型").arg(editor()->draft().models.size()));
  EXPECT_EQ(editor()->draft().model, editor()->draft().models.front().id);
  const std::vector<AiModel> live = editor()->draft().models;

  // The same draft against a loopback server: only 2xx passes, and a failed refresh keeps the models.
  LoopbackHttpServer server;
  LoopbackHttpServer elsewhere;
  type(editor()->urlInput(), server.baseUrl() + "/v1");
  HttpReply redirect = HttpReply::json(302, "");
  redirect.headers.append({"Location", (elsewhere.baseUrl() + "/v1/chat/completions").toUtf8()});
  for (const HttpReply& reply :
       {redirect, HttpReply::json(401, R"({"error":{"message":"bad key"}})"),
        HttpReply::json(404, R"({"message":"no model"})"), HttpReply::json(503, "busy")}) {
    server.enqueue(reply);
    testOnce();
    EXPECT_EQ(editor()->testResult()->status, AiTestStatus::failure) << reply.status;
    EXPECT_EQ(editor()->testResult()->message, "连接失败，请检查 URL、模型和网络后重试");
  }
  EXPECT_TRUE(elsewhere.requests().empty());
  // The result stands beside the button that asked, once: each attempt replaced the one before.
  ASSERT_NE(editor()->testResultStrip(), nullptr);
  EXPECT_EQ(editor()->testResultStrip()->parentWidget(), editor()->testButton()->parentWidget());
  int shown = 0;
  for (const AiFeedbackStrip* strip : editor()->findChildren<AiFeedbackStrip*>())
    if (strip->message() == QStringLiteral("连接失败，请检查 URL、模型和网络后重试")) ++shown;
  EXPECT_EQ(shown, 1);
  server.enqueue(HttpReply::json(200, "{}"));
  testOnce();
  EXPECT_EQ(editor()->testResult()->status, AiTestStatus::success);
  EXPECT_TRUE(editor()->testResultStrip()->message().startsWith(QStringLiteral("连接成功 · ")));
  server.enqueue(HttpReply::json(401, R"({"error":{"message":"bad key"}})"));
  click(editor()->modelSection()->refreshButton());
  ASSERT_TRUE(waitUntil([&] { return !editor()->isDiscovering(); }));
  EXPECT_EQ(editor()->localFeedback(), "模型刷新失败，请检查 API Key、地址和网络");
  EXPECT_EQ(editor()->draft().models.size(), live.size());

  type(editor()->urlInput(), llama.baseUrl());
  click(editor()->saveButton());
  ASSERT_TRUE(waitUntil([&] { return page->editor() == nullptr; }));
  ASSERT_EQ(page->rows().size(), 1);
  EXPECT_EQ(page->rows()[0]->displayName(), "本机 llama");
  EXPECT_EQ(page->feedbackText(), "API Key 已添加");
  EXPECT_EQ(waitForTask(credentials.readApiKey(id)), ai::testing::LlamaServerProcess::kApiKey);
  EXPECT_TRUE(preferenceFile().contains(id.toUtf8()));
  EXPECT_FALSE(preferenceFile().contains(ai::testing::LlamaServerProcess::kApiKey));

  // Opened again, the stored key is kept by leaving its field empty.
  page->openProvider(id);
  ASSERT_TRUE(editor());
  ASSERT_TRUE(waitUntil([&] {
    return editor()->credentialInput("apiKey")->field()->placeholderText() == "API Key 已配置，留空表示保留现有凭证";
  }));
  click(editor()->saveButton());
  ASSERT_TRUE(waitUntil([&] { return page->editor() == nullptr; }));
  EXPECT_EQ(page->feedbackText(), "已保存");
  EXPECT_EQ(waitForTask(credentials.readApiKey(id)), ai::testing::LlamaServerProcess::kApiKey);
}

TEST_F(AiSettingsPagesTest, EditorChecksAndModelListEdits) {
  open();
  click(page->addButton());
  ASSERT_TRUE(editor());
  written << editor()->draft().id;
  click(editor()->saveButton());
  EXPECT_EQ(editor()->localFeedback(), "Base URL 必须是无凭据的 http/https 地址");
  type(editor()->urlInput(), "https://api.example.com/v1");
  type(editor()->nameInput(), "A");
  type(editor()->timeoutInput(), "abc");  // not a whole number: the timeout stays
  EXPECT_EQ(editor()->draft().timeoutSeconds, 60);
  // What stops a test stands beside its button and replaces what was there; the form's end keeps
  // only what other actions said.
  const auto testRefusal = [this]() -> QString {
    click(editor()->testButton());
    if (!editor()->testResultStrip() || editor()->testResultStrip()->parentWidget() != editor()->testButton()->parentWidget())
      return QStringLiteral("no result beside the button");
    EXPECT_EQ(editor()->testResult()->status, AiTestStatus::failure);
    EXPECT_EQ(editor()->localFeedback(), QString());
    return editor()->testResultStrip()->message();
  };
  EXPECT_EQ(testRefusal(), "请先填写API Key");
  type(editor()->credentialInput("apiKey"), "sk-x");
  EXPECT_EQ(testRefusal(), "请先添加并选择模型");

  // Add a model through the dialog.
  editor()->showModelDialog();
  ASSERT_TRUE(waitUntil([&] { return topRoute(editor()) != nullptr; }));
  auto* dialog = topRoute(editor())->content()->findChild<AiModelDialog*>();
  ASSERT_TRUE(dialog);
  QTest::keyClicks(dialog->idInput()->field(), "m-1");
  QTest::keyClicks(dialog->nameInput()->field(), "Model 1");
  dialog->save();
  PageWindow::settle();
  ASSERT_EQ(editor()->draft().models.size(), 1u);
  EXPECT_EQ(editor()->draft().model, "m-1");
  ASSERT_EQ(editor()->modelSection()->rows().size(), 1);
  EXPECT_EQ(editor()->modelSection()->rows()[0]->objectName(), "settings-model-row-m-1");
  EXPECT_EQ(editor()->modelSection()->rows()[0]->badgeLines(), (QStringList{"使用于：AI 问答", "输入类型：文本"}));
  EXPECT_EQ(editor()->modelSection()->refreshButton(), nullptr);  // the custom preset lists models by hand

  click(editor()->modelSection()->rows()[0]->toggle());
  EXPECT_FALSE(editor()->draft().models[0].enabled);
  EXPECT_EQ(testRefusal(), "请先添加并启用模型");

  editor()->removeModel(editor()->draft().models[0]);
  answer(editor(), QVariant(true));
  EXPECT_TRUE(editor()->draft().models.empty());
  EXPECT_EQ(editor()->draft().model, "");
}

TEST_F(AiSettingsPagesTest, SwitchingOnCloudUsesAsksOncePerRun) {
  AiProvider ocr = providerFromPreset(CloudProviderCatalog::customPreset(), 1);
  ocr.id = "ocr-" + common::uuidV4().left(8);
  ocr.name = "OCR";
  ocr.baseUrl = "https://api.example.com/v1";
  ocr.enabled = false;
  AiModel m;
  m.id = "vision";
  m.name = "Vision";
  m.storedApplicationCapabilities = CloudCapabilities{CloudCapability::ocr};
  m.storedAiCapabilities = AiModelCapabilities{};
  ocr.models = {m};
  waitForTask(repository.save({ocr}, ocr.id));
  open();
  ASSERT_EQ(page->rows().size(), 1);
  EXPECT_EQ(page->rows()[0]->badges(), QStringList{"OCR"});

  click(page->rows()[0]->toggle());
  answer(page, QVariant(false));
  EXPECT_EQ(window->notice(), "已取消启用云端能力，图片或文本不会上传");
  EXPECT_FALSE(controller.state().providers[0].enabled);

  click(page->rows()[0]->toggle());
  answer(page, QVariant(true));
  ASSERT_TRUE(waitUntil([&] { return controller.state().providers[0].enabled; }));
  EXPECT_TRUE(acknowledgements->contains(ocr.id + ":ocr"));
  click(page->rows()[0]->toggle());
  ASSERT_TRUE(waitUntil([&] { return !controller.state().providers[0].enabled; }));
  click(page->rows()[0]->toggle());  // agreed already: no question
  ASSERT_TRUE(waitUntil([&] { return controller.state().providers[0].enabled; }));
  EXPECT_EQ(topRoute(page), nullptr);
}

TEST_F(AiSettingsPagesTest, ADamagedListIsShownAndNeverOverwritten) {
  const QString damaged = R"([{"id":"a","api_format":7}])";
  waitForTask(prefs.setStringChecked("settings.aiProviders", damaged));
  open();
  EXPECT_EQ(page->readFailureText(), kUnreadableListMessage);
  click(page->addButton());
  ASSERT_TRUE(editor());
  type(editor()->nameInput(), "New");
  type(editor()->urlInput(), "https://api.example.com/v1");
  type(editor()->credentialInput("apiKey"), "sk-never-stored");
  written << editor()->draft().id;
  click(editor()->saveButton());
  PageWindow::settle();
  ASSERT_TRUE(editor());  // still open
  EXPECT_TRUE(editor()->feedbackStrips().contains(kUnreadableListMessage));
  EXPECT_EQ(waitForTask(prefs.getString("settings.aiProviders")), damaged);
  EXPECT_FALSE(waitForTask(credentials.readApiKey(editor()->draft().id)).has_value());
}

TEST(AiModelDialogTest, ChipsFollowTheKnownModelAndRiskyChoicesAsk) {
  CloudModelDescriptor noImage{.id = "text-only", .displayName = "Text"};
  noImage.blockedAiCapabilities = AiModelCapabilities{AiModelCapability::imageInput};
  auto* dialog = new AiModelDialog(std::nullopt, {noImage});
  PageWindow window(AiModelDialog::inFrame(dialog), {600, 800});
  EXPECT_EQ(dialog->contextInput()->field()->text(), "1000000");
  EXPECT_EQ(dialog->outputInput()->field()->text(), "128000");
  EXPECT_EQ(dialog->applications(), CloudCapabilities{CloudCapability::aiChat});
  EXPECT_EQ(dialog->aiCapabilities(), AiModelCapabilities{AiModelCapability::textInput});
  ASSERT_TRUE(dialog->inputChips());
  const AiChipSelector::Chip text = dialog->inputChips()->chips()[0];
  EXPECT_TRUE(text.selected && text.locked && text.disabled);

  waitForTask(dialog->setApplication(CloudCapability::aiChat, false));
  EXPECT_EQ(dialog->inputChips(), nullptr);
  EXPECT_TRUE(dialog->aiCapabilities().empty());
  waitForTask(dialog->setApplication(CloudCapability::aiChat, true));
  EXPECT_EQ(dialog->aiCapabilities(), AiModelCapabilities{AiModelCapability::textInput});

  // Switching on image input asks first; declining leaves it off.
  auto asking = dialog->setAiCapability(AiModelCapability::imageInput, true);
  answer(window.window.get(), QVariant(false));
  waitForTask(std::move(asking));
  EXPECT_FALSE(dialog->aiCapabilities().contains(AiModelCapability::imageInput));
  asking = dialog->setAiCapability(AiModelCapability::imageInput, true);
  answer(window.window.get(), QVariant(true));
  waitForTask(std::move(asking));
  EXPECT_TRUE(dialog->aiCapabilities().contains(AiModelCapability::imageInput));

  // A known model that blocks image input drops it at once and refuses OCR.
  QTest::keyClicks(dialog->idInput()->field(), "text-only");
  EXPECT_FALSE(dialog->aiCapabilities().contains(AiModelCapability::imageInput));
  EXPECT_TRUE(dialog->inputChips()->chips()[1].disabled);
  asking = dialog->setApplication(CloudCapability::ocr, true);
  answer(window.window.get(), QVariant(true));
  waitForTask(std::move(asking));
  QTest::keyClicks(dialog->nameInput()->field(), "Text");
  dialog->save();
  EXPECT_EQ(dialog->error(), "当前模型不支持图片输入，不能用于 OCR");
  type(dialog->idInput(), "free");
  type(dialog->contextInput(), "abc");
  dialog->save();
  EXPECT_EQ(dialog->error(), "上下文长度和最大输出长度必须是正数");
}

TEST(AiModelDialogTest, AnOcrOnlyModelTakesImagesAloneAndKeepsItsSwitch) {
  AiModel ocr;
  ocr.id = "v";
  ocr.name = "V";
  ocr.enabled = false;
  ocr.storedApplicationCapabilities = CloudCapabilities{CloudCapability::ocr};
  ocr.storedAiCapabilities = AiModelCapabilities{};
  testing::TestWindow window({600, 800});
  auto* dialog = new AiModelDialog(ocr, {});
  QFuture<std::optional<AiModel>> answered = showAppDialog<AiModel>(window.get(), AiModelDialog::inFrame(dialog));
  PageWindow::settle();
  EXPECT_EQ(dialog->inputChips(), nullptr);
  dialog->save();
  ASSERT_TRUE(waitUntil([&] { return answered.isFinished(); }));
  const std::optional<AiModel> saved = answered.result();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->inputTypes, QStringList{"图片"});
  EXPECT_TRUE(saved->aiCapabilities().empty());
  EXPECT_FALSE(saved->enabled);
}

TEST(CloudOfficialLinksDialogTest, OnlyCatalogAddressesOpen) {
  testing::testApp();
  QStringList messages;
  QList<QUrl> opened;
  const auto message = [&](const QString& m) { messages << m; };
  CloudOfficialLinksDialog custom(CloudProviderCatalog::customPreset(), message);
  EXPECT_TRUE(custom.tiles().isEmpty());
  const CloudProviderPreset& openai = CloudProviderCatalog::forId("openai");
  bool launcherAnswers = true;
  CloudOfficialLinksDialog links(openai, message, [&](const QUrl& url) {
    opened << url;
    return platform::UrlLaunchResult{launcherAnswers, {}};
  });
  EXPECT_EQ(links.tiles().size(), int(cloudOfficialLinksFor(openai).size()));
  links.open(openai.createKeyUrl);
  EXPECT_EQ(opened, QList<QUrl>{QUrl(openai.createKeyUrl)});
  QString http = openai.createKeyUrl;
  links.open(http.replace("https://", "http://"));
  links.open(openai.createKeyUrl + "/extra");
  EXPECT_EQ(messages, (QStringList{"官方链接不受信任，已阻止打开", "官方链接不受信任，已阻止打开"}));
  launcherAnswers = false;
  links.open(openai.createKeyUrl);
  EXPECT_EQ(messages.last(), "无法打开官方链接，请检查系统浏览器设置");
}

class AgentCapabilitiesPageTest : public ::testing::Test {
 protected:
  QApplication& app = testing::testApp();
  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
};

TEST_F(AgentCapabilitiesPageTest, CardsRoundTripAndAFailedWriteGoesBack) {
  AiAgentCapabilitiesController controller{AiAgentCapabilityPreferences(prefs)};
  auto* page = new AiAgentCapabilitiesPage(controller);
  PageWindow window(page);
  ASSERT_TRUE(waitUntil([&] { return !controller.state().loading; }));
  using G = AiAgentCapabilityGroup;
  EXPECT_TRUE(page->groupSwitch(G::fileOperations)->value());
  EXPECT_TRUE(page->groupSwitch(G::contentProcessing)->value());
  EXPECT_FALSE(page->groupSwitch(G::scriptOperation)->value());

  click(page->groupSwitch(G::scriptOperation));
  EXPECT_TRUE(page->groupSwitch(G::scriptOperation)->value());
  ASSERT_TRUE(waitUntil([&] { return !controller.state().saving; }));
  EXPECT_TRUE(waitForTask(AiAgentCapabilityPreferences(prefs).isEnabled(AiAgentCapability::shell)));

  QFile::remove(dir.filePath("preferences.json"));
  QDir().mkpath(dir.filePath("preferences.json/x"));  // the next write cannot reach the file
  click(page->groupSwitch(G::browserAutomation));
  ASSERT_TRUE(waitUntil([&] { return !controller.state().saving && !window.notice().isEmpty(); }));
  EXPECT_FALSE(page->groupSwitch(G::browserAutomation)->value());
  EXPECT_TRUE(window.notice().startsWith("模型能力保存失败："));
}

TEST_F(AgentCapabilitiesPageTest, ADamagedStoreSaysSoAndShowsNoDefaults) {
  waitForTask(prefs.setStringChecked(AiAgentCapabilityPreferences::kKey, "[1,2"));
  AiAgentCapabilitiesController controller{AiAgentCapabilityPreferences(prefs)};
  auto* page = new AiAgentCapabilitiesPage(controller);
  PageWindow window(page);
  ASSERT_TRUE(waitUntil([&] { return !controller.state().loading; }));
  EXPECT_FALSE(page->readFailureText().isEmpty());
  EXPECT_FALSE(page->groupSwitch(AiAgentCapabilityGroup::fileOperations)->value());
  EXPECT_FALSE(page->groupSwitch(AiAgentCapabilityGroup::fileOperations)->isEnabledSwitch());
  EXPECT_EQ(waitForTask(prefs.getString(AiAgentCapabilityPreferences::kKey)), "[1,2");
}

}  // namespace
}  // namespace app

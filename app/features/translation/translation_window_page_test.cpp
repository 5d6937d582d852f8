// The translation tab offscreen over the window's real controller and gateway, a scripted main
// window for translations and the real history of a main window for saves: layout and compact
// mode, editors, crops of the uncropped picture, history saves in order, failure notices, the
// rendered report with the agent's result, and the capabilities sheet.
#include "app/features/translation/translation_window_page.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "app/core/history/history_save_message.h"
#include "app/core/history/history_save_request_handler.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_test_support.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/core/agent/visual/ai_agent_visual_hubs.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/shared/picture_input/picture_pane.h"
#include "app/shared/widgets/tool_window/tool_panel.h"
#include "app/features/translation/translation_capabilities_dialog.h"
#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_session_codec.h"
#include "app/features/translation/translation_elided_label.h"
#include "app/features/translation/translation_page_texts.h"
#include "app/features/translation/translation_result_pane.h"
#include "app/features/translation/translation_test_gateway.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/model_picker/model_picker_toggle.h"
#include "app/shared/widgets/model_picker/unified_model_picker.h"
#include "app/shared/widgets/settings_page_select.h"
#include "app/shared/widgets/tool_window/tool_window_host_scope.h"
#include "app/shared/widgets/view_environment.h"
#include "common/async_event.h"
#include "common/testing/wiped_room.h"
#include "common/private_temp.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::Json;
using common::waitForTask;
using testing::ScriptedMainWindow;
using testing::settle;

class WindowActions : public ToolWindowHostScope, public ToolWindowActions {
 public:
  int hides = 0;
  std::vector<ToolTransfer> opened;
  ToolWindowActions& actions() override { return *this; }
  ToolWindowPhase phase() const override { return ToolWindowPhase::idle; }
  bool pinned() const override { return false; }
  QCoro::Task<void> openTransfer(ToolTransfer transfer) override {
    opened.push_back(std::move(transfer));
    co_return;
  }
  QCoro::Task<void> capture() override { co_return; }
  QCoro::Task<void> hide() override {
    ++hides;
    co_return;
  }
  QCoro::Task<void> togglePin() override { co_return; }
};

ToolInput textInput(const QString& text) {
  ToolInput input;
  input.assetId = QStringLiteral("text-1");
  input.kind = ToolInputKind::text;
  input.revision = 1;
  input.text = text;
  return input;
}

class TranslationWindowPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MainWindowHistory started = testing::startedMainWindowHistory(dir.path(), prefs);
    history = std::move(started.service);
    handler = std::move(started.handler);
    main.installDefaults();
    main.registry.add(MessageName{"translation.resultRendered"}, MessageRegistry::replyWith(Json::object()));
  }
  void TearDown() override {
    delete window;
    window = nullptr;
    settle(100);
  }

  TranslationController& controller() {
    if (!controller_) {
      TranslationControllerDependencies d;
      d.gateway = &gateway;
      d.prefs = &prefs;
      d.clock = &clock;
      d.sourceEditDebounce = std::chrono::milliseconds(60000);
      controller_ = std::make_unique<TranslationController>(std::move(d));
      waitForTask(controller_->initialized());
    }
    return *controller_;
  }

  TranslationWindowPage* open(QSize size = {560, 400}) {
    window = new QWidget;
    new ViewEnvironment(window, AppThemeResolver::resolve(AppDarkPalette::blue, AppThemeMode::dark, PlatformBrightness::dark,
                                                         std::nullopt));
    ToolWindowHostScope::attach(window, &actions);
    TranslationWindowPageDependencies d;
    d.controller = &controller();
    d.send = sendToMain();
    if (!memory) memory = std::make_shared<TranslationPageMemory>(sendToMain(), clock);
    d.memory = memory;
    d.visualTranslation = hubInUse;
    d.clock = &clock;
    d.longTextPromptDelay = std::chrono::milliseconds(80);
    page = new TranslationWindowPage(std::move(d));
    feedback = new AppFeedbackHost(page, AppFeedbackPlacement::toolWindow, window);
    window->resize(size);
    feedback->resize(size);
    window->show();
    settle();
    return page;
  }

  // The main window: history saves reach its real save handler, the rest is only recorded.
  MainWindowMessageSender sendToMain() {
    return [this](QString, MessageName name, QString, Json payload) -> QCoro::Task<Json> {
      const QString method = name.toQString();
      sent.push_back({method, payload});
      if (method == QLatin1String("history.saveRequested")) {
        if (holdSaves) co_await releaseSaves.wait();
        Json reply = co_await historySaveReply(handler.get(), std::move(payload));
        co_return reply;
      }
      if (method == QLatin1String("agent.translationResult") && holdAgentResults) {
        co_await releaseAgentResults.wait();
        throw ChannelError::windowClosed();
      }
      co_return Json::object();
    };
  }

  // A screenshot input, without its size, over a picture of `size` saved as `name`, whose text the main
  // window reads as "你好".
  ToolInput screenshot(QSize size, Qt::GlobalColor fill, const QString& name) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(fill);
    ToolInput image;
    image.assetId = QStringLiteral("shot");
    image.kind = ToolInputKind::screenshot;
    image.path = dir.filePath(name);
    image.revision = 3;
    EXPECT_TRUE(picture.save(image.path)) << image.path.toStdString();
    main.registry.add(MessageName{"ocr.recognizeRequested"}, MessageRegistry::replyWith(Json{{"text", "你好"}}));
    return image;
  }

  void translateText(const QString& text) {
    waitForTask(controller().acceptInput(textInput(text)));
    waitForTask(controller().translate());
    settle(100);
  }
  // A text the agent's request "agent-9" hands to the tab.
  static ToolTransfer agentTransfer() {
    ToolTransfer transfer;
    transfer.transferId = QStringLiteral("t1");
    transfer.target = DesktopWindowKind::translation;
    transfer.text = QStringLiteral("你好。");
    transfer.modulePayload = {{"agentRequestId", "agent-9"}};
    return transfer;
  }
  std::vector<Json> sentOf(const char* method) const {
    std::vector<Json> out;
    for (const auto& [m, payload] : sent)
      if (m == QLatin1String(method)) out.push_back(payload);
    return out;
  }
  std::vector<HistoryRecord> records() {
    HistoryQuery query;
    return waitForTask(history->query(query)).records;
  }
  void waitForSaves() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->historyContext().has_value(); }, 5000));
    settle(300);
  }

  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  Prefs prefs{[this] { return &store; }};
  std::unique_ptr<HistoryService> history;
  std::unique_ptr<HistorySaveRequestHandler> handler;
  ScriptedMainWindow main;
  ai::testing::MemoryKeys keys;
  TranslationGateway gateway{main.call(), &keys};
  common::ManualClock clock;
  std::unique_ptr<TranslationController> controller_;
  AiAgentVisualTranslationHub hub;
  WindowActions actions;
  QWidget* window = nullptr;
  TranslationWindowPage* page = nullptr;
  AppFeedbackHost* feedback = nullptr;
  std::shared_ptr<TranslationPageMemory> memory;  // the tab's, kept while pages are built again
  std::vector<std::pair<QString, Json>> sent;
  bool holdSaves = false;
  common::AsyncEvent releaseSaves;
  // Held agent results fail as a call of a window that closed meanwhile.
  bool holdAgentResults = false;
  common::AsyncEvent releaseAgentResults;
  AiAgentVisualTranslationHub* hubInUse = &hub;
};

TEST_F(TranslationWindowPageTest, BelowTwoHundredThirtyPixelsInsideTheMarginThePageIsCompact) {
  open(QSize(560, 229 + 2 * TranslationWindowPage::kMargin));
  TranslationResultPane* result = page->resultPane();
  EXPECT_TRUE(page->compact());
  EXPECT_TRUE(result->modelButton()->isVisibleTo(page));
  EXPECT_FALSE(result->sourceSelect()->isVisibleTo(page));
  EXPECT_FALSE(result->bottomRow()->isVisibleTo(page));
  EXPECT_FALSE(result->sourceEditor()->caption()->isVisibleTo(page)) << "editors without labels";
  EXPECT_FALSE(page->imagePane()->toolbar()->isVisibleTo(page));

  window->resize(560, 230 + 2 * TranslationWindowPage::kMargin);
  page->resize(window->size());
  settle();
  EXPECT_FALSE(page->compact());
  EXPECT_TRUE(result->sourceSelect()->isVisibleTo(page));
  EXPECT_TRUE(result->targetSelect()->isVisibleTo(page));
  EXPECT_TRUE(result->bottomRow()->isVisibleTo(page));
  EXPECT_TRUE(result->sourceEditor()->caption()->isVisibleTo(page));
  EXPECT_TRUE(page->imagePane()->toolbar()->isVisibleTo(page));
}

TEST_F(TranslationWindowPageTest, ATextIsTranslatedShownAndCannotBeCropped) {
  open();
  translateText(QStringLiteral("你好，世界。"));
  const TranslationState& state = controller().state();
  ASSERT_EQ(state.status, TranslationStatus::success) << state.error.value_or("").toStdString();
  TranslationResultPane* result = page->resultPane();
  EXPECT_EQ(result->translationEditor()->field()->toPlainText(), testing::pseudoEnglish(QStringLiteral("你好，世界。")));
  EXPECT_EQ(result->statusLabel()->fullText(), "翻译完成");
  EXPECT_TRUE(result->copyButton()->isButtonEnabled());
  // The final state already names its request: the result is reported as it is shown.
  const std::vector<Json> rendered = main.payloadsOf(QStringLiteral("translation.resultRendered"));
  ASSERT_EQ(rendered.size(), 1u);
  EXPECT_EQ(rendered[0]["success"], true);
  EXPECT_FALSE(page->imagePane()->state().input.has_value()) << "a text input shows no picture";
  page->pictureInput().setCropping(true);
  EXPECT_FALSE(page->pictureInput().cropping());

  // Typing keeps the caret where it is; a text from the controller puts it at the end.
  QPlainTextEdit* source = result->sourceEditor()->field();
  QTextCursor cursor = source->textCursor();
  cursor.setPosition(2);
  source->setTextCursor(cursor);
  source->insertPlainText(QStringLiteral("啊"));
  settle();
  EXPECT_EQ(controller().state().editedSourceText, "你好啊，世界。");
  EXPECT_EQ(source->textCursor().position(), 3);
  waitForTask(controller().acceptInput(textInput(QStringLiteral("新的文字"))));
  settle();
  EXPECT_EQ(source->textCursor().position(), 4);
}

TEST_F(TranslationWindowPageTest, AMissingModelShowsInTheStatusLineAndTheTranslationHint) {
  main.prewarmReply = {{"ok", false}, {"failureCode", "packageMissing"}};
  open();
  translateText(QStringLiteral("你好，世界。"));
  ASSERT_EQ(controller().state().status, TranslationStatus::packageMissing);
  TranslationResultPane* result = page->resultPane();
  // The default model's files have no recorded digest: the page says it cannot be installed and
  // what works instead, not to download it.
  EXPECT_EQ(result->statusLabel()->fullText(), "所选模型无法安装");
  EXPECT_TRUE(result->translationEditor()->field()->placeholderText().contains("云端翻译模型"));
  EXPECT_FALSE(result->translationEditor()->field()->placeholderText().contains("下载。"));
  EXPECT_FALSE(result->copyButton()->isButtonEnabled());
  const std::vector<Json> rendered = main.payloadsOf(QStringLiteral("translation.resultRendered"));
  ASSERT_EQ(rendered.size(), 1u);
  EXPECT_EQ(rendered[0]["success"], false);
}

TEST_F(TranslationWindowPageTest, CropsAreCutFromTheUncroppedPictureAndRemovedWhenReplaced) {
  ToolInput image = screenshot(QSize(400, 200), Qt::white, QStringLiteral("double.png"));
  image.width = 400;
  image.height = 200;
  const QString path = image.path;
  open();
  waitForTask(controller().acceptInput(image));
  settle();
  page->pictureInput().setZoom(9);
  EXPECT_EQ(page->pictureInput().zoom(), 4.0);
  page->pictureInput().setCropping(true);
  EXPECT_EQ(*page->pictureInput().cropSelection(), QRectF(40, 20, 320, 160));
  page->pictureInput().setCropSelection(QRectF(200, 100, 200, 100));
  clock.advance(1000);
  waitForTask(page->pictureInput().confirmCrop());
  settle();
  const std::optional<ToolInput> first = controller().state().input;
  ASSERT_TRUE(first && first->path != path);
  EXPECT_EQ(QSize(int(*first->width), int(*first->height)), QSize(200, 100));
  EXPECT_TRUE(first->assetId.startsWith("translation-crop-"));
  EXPECT_TRUE(QFileInfo(first->path).fileName().startsWith("tolvane_translation_crop_"));
  EXPECT_EQ(QFile(first->path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  EXPECT_FALSE(page->pictureInput().cropping());
  EXPECT_EQ(page->pictureInput().zoomMode(), PictureZoomMode::fit);

  // A crop of the crop: its quarter lies in the uncropped picture through the first rectangle.
  page->pictureInput().setCropping(true);
  page->pictureInput().setCropSelection(QRectF(100, 50, 150, 80));
  clock.advance(1000);
  waitForTask(page->pictureInput().confirmCrop());
  settle();
  EXPECT_EQ(*controller().state().cropRectOnOriginal, QRectF(300, 150, 100, 50)) << "clamped inside the picture";
  EXPECT_FALSE(QFile::exists(first->path)) << "the first crop is no longer shown or kept";
  const QString second = controller().state().input->path;
  page->pictureInput().restoreOriginal();
  settle(100);
  EXPECT_EQ(controller().state().input->path, path);
  EXPECT_FALSE(QFile::exists(second));
  EXPECT_TRUE(QFile::exists(path)) << "the user's picture is never removed";
}

TEST_F(TranslationWindowPageTest, AnEditBeforeTheFirstSaveReturnsUpdatesTheSameRecord) {
  open();
  translateText(QStringLiteral("你好，世界。"));
  EXPECT_TRUE(sentOf("history.saveRequested").empty()) << "history is off";
  holdSaves = true;
  QCoro::Task<void> toggling = page->toggleHistory();
  settle();
  controller().editTranslation(QStringLiteral("Hello, world."));
  settle();
  releaseSaves.set();
  waitForTask(std::move(toggling));
  waitForSaves();
  const std::vector<Json> saves = sentOf("history.saveRequested");
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[0]["operation"], "create");
  EXPECT_EQ(saves[1]["operation"], "update");
  EXPECT_EQ(saves[1]["expectedRevision"], 1);
  const std::vector<HistoryRecord> stored = records();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].correctedTranslationText, "Hello, world.");
  EXPECT_EQ(stored[0].contentRevision, 2);
  page->resize(page->width() + 1, page->height());
  settle(200);
  EXPECT_EQ(sentOf("history.saveRequested").size(), 2u) << "the saved result is not saved again";
}

TEST_F(TranslationWindowPageTest, AWindowOpenedFromItsRecordSavesEveryEditIntoIt) {
  open();
  translateText(QStringLiteral("你好，世界。"));
  waitForTask(page->toggleHistory());
  waitForSaves();
  const HistoryToolContext created = *page->historyContext();

  // The record opened again: its window state and its context, at the revision it had.
  ToolTransfer reopened;
  reopened.transferId = QStringLiteral("t-history");
  reopened.target = DesktopWindowKind::translation;
  reopened.history = created;
  reopened.modulePayload = {{"moduleState", exportTranslationSession(controller().state())}};
  controller().acceptTransfer(reopened);
  settle();
  EXPECT_TRUE(page->historyEnabled());
  for (const char* text : {"First edit.", "Second edit."}) {
    controller().editTranslation(QString::fromLatin1(text));
    settle(300);
  }
  const std::vector<Json> saves = sentOf("history.saveRequested");
  ASSERT_EQ(saves.size(), 3u);
  EXPECT_EQ(saves[1]["expectedRevision"], 1);
  EXPECT_EQ(saves[2]["expectedRevision"], 2) << "each save carries the revision the one before returned";
  const std::vector<HistoryRecord> stored = records();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].correctedTranslationText, "Second edit.");
  EXPECT_EQ(stored[0].contentRevision, 3);
  EXPECT_EQ(page->historyContext()->recordRevision, 3);

  // A page built again for the tab keeps saving into the record.
  delete window;
  open();
  EXPECT_TRUE(page->historyEnabled());
  controller().editTranslation(QStringLiteral("Third edit."));
  settle(300);
  ASSERT_EQ(sentOf("history.saveRequested").size(), 4u);
  EXPECT_EQ(sentOf("history.saveRequested")[3]["expectedRevision"], 3);
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(TranslationWindowPageTest, AnAgentsTranslationIsReportedAndHandedBackOnce) {
  open();
  controller().acceptTransfer(agentTransfer());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sentOf("agent.translationResult").empty(); }, 5000));
  settle(100);
  const std::vector<Json> results = sentOf("agent.translationResult");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["agentRequestId"], "agent-9");
  EXPECT_EQ(results[0]["ok"], true);
  EXPECT_EQ(QString::fromStdString(results[0]["text"].get<std::string>()), testing::pseudoEnglish(QStringLiteral("你好。")));
  EXPECT_FALSE(controller().state().agentRequestId.has_value());
  const std::vector<Json> rendered = main.payloadsOf(QStringLiteral("translation.resultRendered"));
  ASSERT_EQ(rendered.size(), 1u);
  EXPECT_EQ(rendered[0]["requestId"], "agent-9");
  EXPECT_EQ(rendered[0]["success"], true);
  // The group window builds the tab's page again: the same result is not reported again.
  delete window;
  open();
  EXPECT_EQ(sentOf("agent.translationResult").size(), 1u);
  EXPECT_EQ(main.payloadsOf(QStringLiteral("translation.resultRendered")).size(), 1u);

  // An edited result is not reported.
  controller().editTranslation(QStringLiteral("mine"));
  settle(100);
  EXPECT_EQ(main.payloadsOf(QStringLiteral("translation.resultRendered")).size(), 1u);
}

// The window closes while an agent's result is on its way to the main window: the send then fails
// with the closed window's error, and that failure reaches neither the page nor the hub, both gone.
TEST_F(TranslationWindowPageTest, AnAgentResultFailingAfterItsWindowWentTouchesNoHub) {
  common::testing::WipedRoom<AiAgentVisualTranslationHub> room(0xA5);
  hubInUse = &room.make();
  holdAgentResults = true;
  open();
  controller().acceptTransfer(agentTransfer());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sentOf("agent.translationResult").empty(); }, 5000));
  delete window;
  window = nullptr;
  room.end();
  releaseAgentResults.set();
  settle(100);
  EXPECT_EQ(sentOf("agent.translationResult").size(), 1u);
}

TEST_F(TranslationWindowPageTest, APastedOrDroppedPictureBecomesTheInputAndABrokenFileKeepsTheOldOne) {
  main.registry.add(MessageName{"ocr.recognizeRequested"}, MessageRegistry::replyWith(Json{{"text", "你好"}}));
  open();
  QImage pasted(64, 48, QImage::Format_RGB32);
  pasted.fill(Qt::darkCyan);
  waitForTask(page->pictureInput().pasteImage(pasted));
  settle();
  const std::optional<ToolInput> input = controller().state().input;
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->kind, ToolInputKind::uploadedImage);
  EXPECT_EQ(QSize(int(*input->width), int(*input->height)), QSize(64, 48));
  EXPECT_TRUE(input->path.startsWith(common::privateTempDir()));

  QFile broken(dir.filePath("broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  waitForTask(page->pictureInput().takeImageFile(broken.fileName()));
  settle();
  EXPECT_EQ(controller().state().input->path, input->path) << "the old input stays";
  page->clearRecords();
  settle();
  EXPECT_FALSE(controller().state().input.has_value());
  EXPECT_FALSE(QFile::exists(input->path)) << "the staged copy goes with its input";
}

TEST_F(TranslationWindowPageTest, AProvidersRefusalIsNoticedOnceWithItsCodeAndStatus) {
  LoopbackHttpServer server;
  keys.keys[QStringLiteral("p")] = QStringLiteral("sk-cloud");
  main.registry.add(MessageName{"aiChat.configRequested"}, [&server](MessageContext) -> QCoro::Task<Json> {
    Json catalog = {{"providers", Json::array({Json{{"id", "p"},
                                                    {"name", "Loopback"},
                                                    {"base_url", (server.baseUrl() + "/v1").toStdString()},
                                                    {"timeout_seconds", 1},
                                                    {"credential_ready", true},
                                                    {"models", Json::array({Json{{"id", "m"}, {"capabilities", {"textInput", "translation"}}}})}}})},
                    {"active_provider_id", "p"}};
    co_return catalog;
  });
  open();
  waitForTask(controller().acceptInput(textInput(QStringLiteral("你好，世界。"))));
  server.enqueue(HttpReply::json(429, R"({"error":{"code":"rate_limit","message":"slow"}})"));
  waitForTask(controller().selectCloudModel("p", "m", QStringLiteral("Model M")));
  settle(100);
  ASSERT_EQ(controller().state().status, TranslationStatus::failed);
  ASSERT_TRUE(feedback->current().has_value());
  EXPECT_EQ(feedback->current()->message, "云端翻译请求过于频繁，请稍后重试。\n错误码：rate_limit · HTTP 429");
  EXPECT_EQ(feedback->current()->tone, AppFeedbackTone::error);
  EXPECT_FALSE(controller().state().requestFailureStatusCode.has_value()) << "cleared once noticed";
  EXPECT_EQ(TranslationPageTexts::cloudFailureFeedbackMessage(controller().state()), "云端翻译请求过于频繁，请稍后重试。\n错误码：rate_limit");

  feedback->dismiss();
  controller().editTranslation(QStringLiteral("x"));
  settle(100);
  EXPECT_FALSE(feedback->current().has_value()) << "the same failure is not noticed again";
}

TEST_F(TranslationWindowPageTest, TheLightModelOffersARegularOneOnceForALongTextStillTranslating) {
  main.models.push_back(Json{{"modelId", "translation/core/small100-int8"}, {"installed", true}, {"downloadState", "installed"}});
  open();
  waitForTask(controller().selectModel(QStringLiteral("translation/core/small100-int8")));
  main.holdTranslations = true;
  waitForTask(controller().acceptInput(textInput(testing::chineseArticle(3000))));
  auto running = controller().translate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !AppModalRoute::openRoutes(window).isEmpty(); }, 3000)) << "the prompt is up";
  settle(300);
  EXPECT_EQ(AppModalRoute::openRoutes(window).size(), 1) << "one prompt at a time";
  AppModalRoute::openRoutes(window).front()->close();
  settle(300);
  EXPECT_TRUE(AppModalRoute::openRoutes(window).isEmpty()) << "not offered again for the same text";
  EXPECT_EQ(controller().state().selectedModelId, "translation/core/small100-int8") << "closing keeps waiting";
  controller().clearInput();
  for (Completion<Json>& held : main.held) held.complete(Json{{"ok", false}, {"code", "TRANSLATION_CANCELLED"}});
  waitForTask(std::move(running));
}

TEST_F(TranslationWindowPageTest, EscapeLeavesCropModeFirstThenHidesTheWindow) {
  const ToolInput image = screenshot(QSize(80, 40), Qt::gray, QStringLiteral("shot.png"));
  open();
  waitForTask(controller().acceptInput(image));
  page->pictureInput().setCropping(true);
  EXPECT_EQ(*page->pictureInput().cropSelection(), QRectF(0.1, 0.1, 0.8, 0.8)) << "an input without a size counts as 1 by 1";
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_FALSE(page->pictureInput().cropping());
  EXPECT_EQ(actions.hides, 0);
  QTest::keyClick(page, Qt::Key_Escape);
  settle();
  EXPECT_EQ(actions.hides, 1);
}

TEST_F(TranslationWindowPageTest, ThePickerListsTheCatalogAndTheCapabilitySheetsTheirLanguages) {
  open();
  waitForTask(page->openModelPicker());
  settle();
  ASSERT_NE(page->openPicker(), nullptr);
  EXPECT_EQ(page->translationModelCards().size(), TranslationModelCatalog::candidates().size());

  const TranslationModelSpec gemma = *TranslationModelCatalog::specForModelId("translation/translategemma-4b-q4-k-m");
  TranslationCapabilitiesView gemmaSheet(gemma);
  ASSERT_EQ(gemmaSheet.badges().size(), 55);
  EXPECT_TRUE(gemmaSheet.badges()[0].endsWith("  ar"));
  EXPECT_TRUE(gemmaSheet.badges()[1].endsWith("  eu"));
  EXPECT_TRUE(gemmaSheet.badges()[2].endsWith("  bn"));
  TranslationCapabilitiesView hySheet(*TranslationModelCatalog::specForModelId("translation/hy-mt2-7b-q4"));
  EXPECT_EQ(hySheet.badges().size(), 38);

}

}  // namespace
}  // namespace app

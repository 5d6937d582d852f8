// The OCR tab on the test display with the real small model behind the main window's OCR messages:
// a rendered picture shows its text in the result pane, "复制" puts it on the clipboard (read back
// with xclip), and a crop dragged in the image pane re-recognises only that region. It also
// saves screenshots of the tab in the light and dark looks ($OCR_SHOTS_DIR, else build/ocr-shots).
#include <gtest/gtest.h>

#include <map>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/models/downloads/model_download_manager.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "app/core/ocr/local/ocr_inference_service.h"
#include "app/core/ocr/local/ocr_messages.h"
#include "app/core/ocr/local/ocr_model_settings.h"
#include "app/core/ocr/local/ocr_pipeline_settings.h"
#include "app/core/ocr/local/ocr_test_support.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "app/features/ocr/ocr_controller.h"
#include "app/features/ocr/ocr_gateway.h"
#include "app/shared/picture_input/picture_pane.h"
#include "app/shared/widgets/tool_window/tool_panel.h"
#include "app/features/ocr/ocr_result_pane.h"
#include "app/features/ocr/ocr_window_page.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/model_picker/model_picker_card.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/widget_test_support.h"
#include "common/crypto.h"
#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"
#include "tests/support/http/range_file_server.h"

namespace app {
namespace {

using common::Json;

bool waitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// The main window's answer to the OCR messages this tab sends: its registry, with the OCR
// messages registered as the main window registers them.
QCoro::Task<Json> dispatch(MessageRegistry* messages, QString method, Json envelope) {
  const ToolWindowMessage message = ToolWindowMessageCodec::decode(method, envelope);
  MessageContext call;
  call.kind = desktopWindowKindName(message.kind);
  call.requestId = message.requestId;
  call.method = message.method;
  call.payload = message.payload;
  co_return co_await messages->dispatch(std::move(call));
}

QString clipboardFromXclip() {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
  // Our own event loop answers xclip's request for the clipboard, so it must keep running.
  waitUntil([&xclip] { return xclip.state() == QProcess::NotRunning; }, 10000);
  return QString::fromUtf8(xclip.readAllStandardOutput());
}

class OcrTabDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { env = new testing::OcrWorkerEnvironment(); }
  static void TearDownTestSuite() { delete env; }

  void SetUp() override {
    if (!env->ready()) GTEST_FAIL() << env->why();
    QString why;
    ASSERT_FALSE(testing::installSmallOcrModel(models_.path(), &why).isEmpty()) << why.toStdString();
    service_ = std::make_unique<OcrInferenceService>(registry_, downloads_, env->bridge());
    startOcrMessages(modelRows_);
    picture_ = testing::saveTempImage(
        files_, "two-lines.png",
        testing::renderOcrText({640, 200}, {{"Quarterly report", 24, 24, 32}, {"Second line 2026", 24, 116, 32}}));
    shots_ = qEnvironmentVariable("OCR_SHOTS_DIR", QStringLiteral(TOLVANE_BUILD_DIR "/ocr-shots"));
    QDir().mkpath(shots_);
  }

  void openPage(bool dark) {
    gateway_ = std::make_unique<OcrGateway>(
        [this](QString method, Json envelope) { return dispatch(messages_.get(), std::move(method), std::move(envelope)); });
    OcrControllerDependencies c;
    c.gateway = gateway_.get();
    c.prefs = &windowPrefs_;
    controller_ = std::make_unique<OcrController>(std::move(c));
    window_ = std::make_unique<testing::TestWindow>(QSize(820, 440), dark);
    OcrWindowPageDependencies d;
    d.controller = controller_.get();
    page_ = new OcrWindowPage(std::move(d));
    auto* host = new AppFeedbackHost(page_, AppFeedbackPlacement::toolWindow, window_->get());
    host->setGeometry(0, 0, 820, 440);
    host->show();
    waitUntil([] { return false; }, 300);
  }

  void shoot(const QString& name) {
    waitUntil([] { return false; }, 250);
    ASSERT_TRUE(window_->get()->grab().save(shots_ + "/" + name + ".png"));
  }

  ToolInput pictureInput() const {
    ToolInput input;
    input.assetId = "two-lines";
    input.path = picture_;
    input.revision = 1;
    input.width = 640;
    input.height = 200;
    return input;
  }

  bool waitForResult(int ms = 90000) {
    return waitUntil([this] { return controller_->state().status != OcrStatus::recognizing; }, ms);
  }

  QString editorText() const { return page_->resultPane()->editor()->toPlainText(); }

  void TearDown() override {
    if (controller_) common::waitForTask(controller_->preferenceWritesDone());
    window_.reset();
    controller_.reset();
    gateway_.reset();
    service_.reset();
  }

  static inline testing::OcrWorkerEnvironment* env = nullptr;
  QTemporaryDir models_;
  QTemporaryDir files_;
  ModelRegistryCaches caches_;
  ModelFileVerifier verifier_;
  ModelRegistry registry_{models_.path(), caches_, verifier_};
  ModelInstallTables tables_;
  ModelDownloadManager downloads_{tables_, verifier_};
  platform::PreferenceStore store_{files_.filePath("preferences.json")};
  Prefs mainPrefs_{[this] { return &store_; }};
  Prefs windowPrefs_{[this] { return &store_; }};
  // A new registry each time the model rows change, as a new main window would have.
  void startOcrMessages(OcrModelSettings& rows) {
    messages_ = std::make_unique<MessageRegistry>(MessageRegistry::failWith("TOOL_WINDOW_DELEGATE_NOT_FOUND"));
    registerOcrMessages(*messages_, ocrMessageTarget(*service_, rows, mainPrefs_, {}));
  }
  std::unique_ptr<MessageRegistry> messages_;
  std::unique_ptr<OcrInferenceService> service_;
  OcrModelSettings modelRows_{{.registry = registry_, .downloads = downloads_, .broadcast = {}}};
  std::unique_ptr<OcrGateway> gateway_;
  std::unique_ptr<OcrController> controller_;
  std::unique_ptr<testing::TestWindow> window_;
  OcrWindowPage* page_ = nullptr;
  QString picture_;
  QString shots_;
};

TEST_F(OcrTabDisplayTest, RecognisesCopiesAndRecognisesACropOnly) {
  openPage(false);
  shoot("ocr-idle-light");
  controller_->acceptInput(pictureInput());
  shoot("ocr-recognizing-light");
  ASSERT_TRUE(waitForResult());
  ASSERT_EQ(controller_->state().status, OcrStatus::success) << controller_->state().error.value_or("").toStdString();
  EXPECT_TRUE(editorText().contains("Quarterly report")) << editorText().toStdString();
  EXPECT_TRUE(editorText().contains("Second line 2026")) << editorText().toStdString();
  shoot("ocr-result-light");

  page_->resultPane()->copyButton()->trigger();
  EXPECT_EQ(clipboardFromXclip(), editorText());

  // A crop drawn over the second line in the image pane.
  page_->imagePane()->cropButton()->trigger();
  ASSERT_TRUE(page_->pictureInput().cropping());
  PictureCanvas* canvas = page_->imagePane()->canvas();
  const PictureCropGeometry geometry = canvas->geometry();
  const QRectF frame = geometry.imageRectToCanvas(QRectF(8, 100, 600, 70));
  // The drag starts outside the default frame, so it draws a new one.
  QTest::mousePress(canvas, Qt::LeftButton, {}, frame.topLeft().toPoint());
  QMouseEvent move(QEvent::MouseMove, frame.bottomRight(), canvas->mapToGlobal(frame.bottomRight()), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &move);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, frame.bottomRight().toPoint());
  ASSERT_TRUE(page_->pictureInput().cropSelection().has_value());
  page_->imagePane()->confirmButton()->trigger();
  ASSERT_TRUE(waitUntil([this] { return controller_->state().cropRectOnOriginal.has_value(); }, 10000));
  ASSERT_TRUE(waitForResult());
  EXPECT_EQ(controller_->state().status, OcrStatus::success);
  EXPECT_TRUE(editorText().contains("Second line 2026")) << editorText().toStdString();
  EXPECT_FALSE(editorText().contains("Quarterly")) << editorText().toStdString();
  shoot("ocr-crop-result-light");
}

TEST_F(OcrTabDisplayTest, ScreenshotsOfFailureAndThePickerInBothLooks) {
  for (const bool dark : {false, true}) {
    const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
    openPage(dark);
    if (dark) shoot("ocr-idle-dark");
    const QString broken = files_.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    ToolInput input = pictureInput();
    input.assetId = "broken";
    input.path = broken;
    controller_->acceptInput(input);
    ASSERT_TRUE(waitForResult());
    EXPECT_EQ(controller_->state().status, OcrStatus::failed);
    EXPECT_TRUE(page_->resultPane()->statusNotice()->isVisible());
    shoot("ocr-failure-" + look);
    if (dark) {
      controller_->acceptInput(pictureInput());
      ASSERT_TRUE(waitForResult());
      shoot("ocr-result-dark");
    }
    common::waitForTask(page_->openModelPicker());
    ASSERT_NE(page_->openPicker(), nullptr);
    EXPECT_EQ(page_->modelCards()[0].actionState, UnifiedModelActionState::installed) << "the small model is installed";
    shoot("ocr-model-picker-" + look);
    window_.reset();
    controller_.reset();
  }
}

// A model downloaded from the picker, served by a loopback server of the test: its card shows the
// progress, a cancel brings it back to not installed, a second download installs it.
TEST_F(OcrTabDisplayTest, APickerDownloadShowsProgressCancelsAndInstalls) {
  tolvane::test::RangeFileServer server;
  QByteArray det(3'000'000, Qt::Uninitialized);
  for (qsizetype i = 0; i < det.size(); ++i) det[i] = static_cast<char>((i * 131) % 251);
  const QByteArray keys("a\nb\n");
  server.setBody("/det.onnx", det);
  server.setBody("/keys.txt", keys);
  // The one built-in model with recorded digests, so its card offers a download; served here as a
  // small stand-in of known digests.
  const QString served = kDefaultOcrPipelineId;
  const LocalModelManifest fake{served,
                                "test-v1",
                                {{server.url("/det.onnx"), common::sha256Hex(det), det.size(), "det.onnx", {}},
                                 {server.url("/keys.txt"), common::sha256Hex(keys), keys.size(), "keys.txt", {}}},
                                "MIT",
                                {"ocr"}};
  OcrModelSettings rows({.registry = registry_,
                         .downloads = downloads_,
                         .broadcast = [this](OcrStatusChange change) -> QCoro::Task<void> {
                           if (controller_) controller_->applyModelStatusSnapshot(decodeOcrModelsReply(Json{{"models", change.models}}).entries);
                           co_return;
                         },
                         .manifests = std::vector<LocalModelManifest>{fake}});
  startOcrMessages(rows);
  const auto card = [this, &served]() -> ModelPickerCard* {
    for (ModelPickerCard* c : page_->openPicker()->cards())
      if (c->card().cardId == served) return c;
    return nullptr;
  };
  const auto press = [&card] {
    ASSERT_NE(card(), nullptr);
    card()->actionButton()->params().onPressed();
  };
  const auto stateOf = [this, &served] {
    const auto& states = controller_->state().modelDownloadStates;
    const auto found = states.find(served);
    return found == states.end() ? QString() : found->second;
  };

  for (const bool dark : {false, true}) {
    const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
    QDir(registry_.modelDir(served)).removeRecursively();
    common::waitForTask(rows.refresh());
    openPage(dark);
    common::waitForTask(page_->openModelPicker());
    ASSERT_NE(page_->openPicker(), nullptr);
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->card().actionState, UnifiedModelActionState::notInstalled);

    server.pushFault("/det.onnx", {tolvane::test::RangeFileServer::Fault::stallAfter, 1'200'000});
    press();
    ASSERT_TRUE(waitUntil([&] { return stateOf() == "downloading" && controller_->state().modelProgress.at(served) > 0.3; }, 20000));
    // The card is rebuilt from the controller's state on the next render: wait for its progress too.
    ASSERT_TRUE(waitUntil([&] {
      return card() && card()->card().actionState == UnifiedModelActionState::downloading && card()->card().progress > 0.3;
    }, 20000));
    EXPECT_GT(card()->card().progress, 0.3);
    shoot("ocr-model-downloading-" + look);

    press();  // the downloading card's action is the cancel
    ASSERT_TRUE(waitUntil([&] { return stateOf() == "notInstalled"; }, 20000)) << stateOf().toStdString();
    // Until the next render the card is still the downloading one, whose action would cancel again.
    ASSERT_TRUE(waitUntil([&] { return card() && card()->card().actionState == UnifiedModelActionState::notInstalled; }, 20000));
    EXPECT_FALSE(QFile::exists(registry_.modelDir(served) + "/current.json"));

    // A refusing server: the card fails with the download's own text; its action retries.
    server.pushFault("/keys.txt", {tolvane::test::RangeFileServer::Fault::status, 0, 401});
    press();
    ASSERT_TRUE(waitUntil([&] { return card() && card()->card().actionState == UnifiedModelActionState::failed; }, 20000));
    EXPECT_EQ(card()->card().errorMessage, "下载服务拒绝了请求，请切换下载源。");
    shoot("ocr-model-failed-" + look);

    press();
    ASSERT_TRUE(waitUntil([&] { return controller_->state().pipelineInstalled.at(served); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return card() && card()->card().actionState == UnifiedModelActionState::installed; }, 20000));
    EXPECT_EQ(stateOf(), "installed");
    shoot("ocr-model-installed-" + look);
    window_.reset();
    controller_.reset();
  }
}

}  // namespace
}  // namespace app

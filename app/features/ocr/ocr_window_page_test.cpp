// The OCR tab offscreen: its model cards, crop files, language codes and the page's own flows
// (crop mode, confirm, Escape, copy, history saves and the dock report) over a scripted gateway.
#include "app/features/ocr/ocr_window_page.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/private_temp.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/features/ocr/ocr_image_pane.h"
#include "app/features/ocr/ocr_panel.h"
#include "app/features/ocr/ocr_controller.h"
#include "app/features/ocr/ocr_crop_file.h"
#include "app/features/ocr/ocr_result_pane.h"
#include "app/features/ocr/ocr_test_gateway.h"
#include "app/shared/widgets/widget_test_support.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using testing::ScriptedGateway;
using testing::settle;

TEST(OcrModelCardsTest, LocalCloudAndProfessionalCards) {
  OcrState state;
  std::vector<UnifiedModelCardData> cards = buildOcrModelCards({}, state, {});
  ASSERT_EQ(cards.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cards[i].actionState, UnifiedModelActionState::notInstalled);
    EXPECT_FALSE(cards[i].selected);
  }
  EXPECT_EQ(cards[0].title, "轻量识别");
  EXPECT_EQ(cards[3].cardId, kProfessionalOcrCardId);
  EXPECT_FALSE(cards[3].cloudAvailable) << "no configured professional service";
  EXPECT_EQ(cards[3].details->dataUpload, "会上传图片；首次调用前需要确认，可能产生费用。");

  const std::vector<Json> entries{{{"pipelineId", "ocr/ppocrv6-small"}, {"downloadState", "failed"}, {"installed", true},
                                   {"selected", true}}};
  state.source = OcrSource::cloud;
  state.cloudTier = OcrCloudTier::intelligent;
  state.providerId = "p/1";
  state.modelAlias = "Vision";
  const OcrCloudOffer offer{{CloudOcrModelOption{"p/1", "Provider", "m 1", "Vision", true}}, false, std::nullopt};
  cards = buildOcrModelCards(entries, state, offer);
  EXPECT_EQ(cards[0].actionState, UnifiedModelActionState::failed);
  EXPECT_FALSE(cards[0].selected) << "a local card is selected only while recognising locally";
  EXPECT_EQ(cards[3].cardId, "cloud/ocr/model/p%2F1/m%201");
  EXPECT_TRUE(cards[3].selected);
  state.cloudTier = OcrCloudTier::professional;
  cards = buildOcrModelCards(entries, state, offer);
  EXPECT_FALSE(cards[3].selected);
  EXPECT_TRUE(cards[4].selected);
}

TEST(OcrModelCardsTest, StatusMapsUpdateOnlyTheirCards) {
  OcrState state;
  const std::vector<UnifiedModelCardData> cards = buildOcrModelCards({}, state, {});
  state.modelProgress["ocr/not-a-card"] = 0.3;
  EXPECT_FALSE(syncOcrModelCards(cards, state).has_value());
  state.modelDownloadStates["ocr/ppocrv5-server"] = "downloading";
  state.modelProgress["ocr/ppocrv5-server"] = 0.6;
  const auto next = syncOcrModelCards(cards, state);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ((*next)[1].actionState, UnifiedModelActionState::downloading);
  EXPECT_EQ((*next)[1].progress, 0.6);
  EXPECT_FALSE(syncOcrModelCards(*next, state).has_value()) << "nothing changed any more";
}

TEST(OcrLanguageCatalogTest, CodesForLabels) {
  EXPECT_EQ(OcrLanguageCatalog::codeForLabel("  English "), "en");
  EXPECT_EQ(OcrLanguageCatalog::codeForLabel("ja"), "ja");
  EXPECT_FALSE(OcrLanguageCatalog::codeForLabel("自动检测").has_value());
}

TEST(OcrCropFileTest, SelectionsMapThroughTheFirstCropAndAreClamped) {
  EXPECT_EQ(mapCropOntoSource(QRectF(10, 10, 20, 20), QRectF(100, 50, 200, 100), 100, 50), QRectF(120, 70, 40, 40));
  EXPECT_EQ(clampCropToImage(QRectF(-20, 90, 500, 40), 300, 100), QRectF(0, 90, 300, 10));
  EXPECT_EQ(clampCropToImage(QRectF(299.5, 99.5, 0, 0), 300, 100), QRectF(299, 99, 1, 1));

  QTemporaryDir folder;
  QImage image(300, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString path = folder.filePath("source.png");
  ASSERT_TRUE(image.save(path));
  common::ManualClock clock;
  const OcrCropResult cut = cutOcrCrop(path, QRectF(10, 10, 0, 0), std::nullopt, 300.0, 100.0, clock);
  ASSERT_TRUE(cut.input.has_value()) << cut.error.toStdString();
  EXPECT_EQ(cut.input->width, 1) << "a zero-size selection still cuts one pixel";
  EXPECT_TRUE(cut.input->path.endsWith(QStringLiteral("tolvane_ocr_crop_%1.png").arg(clock.wallMicros())));
  EXPECT_EQ(QFile(cut.input->path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  QFile::remove(cut.input->path);
  EXPECT_EQ(cutOcrCrop(folder.filePath("missing.png"), QRectF(0, 0, 5, 5), std::nullopt, 5.0, 5.0, clock).error,
            "原始图片无法解码");
}

// A picked file is copied into the private temporary folder, byte for byte, since the main
// window's OCR reads only from there, the capture folders and the history.
TEST(OcrCropFileTest, APickedImageIsStagedInThePrivateFolder) {
  QTemporaryDir folder;
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  const QString path = folder.filePath("holiday.jpg");
  ASSERT_TRUE(image.save(path, "JPEG"));
  common::ManualClock clock;
  const OcrPickedImage picked = stagePickedImage(path, clock);
  ASSERT_TRUE(picked.input.has_value()) << picked.error.toStdString();
  EXPECT_EQ(picked.input->kind, ToolInputKind::uploadedImage);
  EXPECT_EQ(QSize(picked.input->width.value_or(0), picked.input->height.value_or(0)), QSize(64, 48));
  EXPECT_TRUE(picked.input->path.startsWith(common::privateTempDir()));
  EXPECT_TRUE(picked.input->path.endsWith(".jpeg"));
  QFile staged(picked.input->path), original(path);
  ASSERT_TRUE(staged.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
  EXPECT_EQ(staged.readAll(), original.readAll());
  QFile::remove(picked.input->path);

  const QString text = folder.filePath("notes.png");
  QFile bad(text);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly) && bad.write("not a picture") > 0);
  bad.close();
  EXPECT_EQ(stagePickedImage(text, clock).error, "图片无法解码，旧输入仍保留");
  EXPECT_TRUE(stagePickedImage(folder.filePath("missing.png"), clock).error.startsWith("图片无法读取："));
  // A FIFO would block a plain open for ever: it is refused at once, as is a link to a device.
  const QString fifo = folder.filePath("pipe.png");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  EXPECT_EQ(stagePickedImage(fifo, clock).error, "图片无法读取：不是普通文件，未读取：" + fifo);
  const QString device = folder.filePath("zero.png");
  ASSERT_TRUE(QFile::link("/dev/zero", device));
  EXPECT_EQ(stagePickedImage(device, clock).error, "图片无法读取：不是普通文件，未读取：" + device);
}

// The page in a window, over a scripted main window; sent messages are kept.
class OcrWindowPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = folder_.filePath("shot.png");
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(image_));
    OcrControllerDependencies c;
    c.gateway = &gateway_;
    controller_ = std::make_unique<OcrController>(std::move(c));
    OcrWindowPageDependencies d;
    d.controller = controller_.get();
    d.send = [this](QString kind, MessageName name, QString requestId, Json payload) -> QCoro::Task<Json> {
      const QString method = name.toQString();
      sent_.push_back({{"kind", kind.toStdString()}, {"method", method.toStdString()}, {"requestId", requestId.toStdString()},
                       {"payload", payload}});
      co_return method == QLatin1String("history.saveRequested")
          ? Json{{"history", {{"recordId", "rec-1"}, {"recordRevision", 2}, {"openedFromHistory", false}}}}
          : Json{{"accepted", true}};
    };
    page_ = new OcrWindowPage(std::move(d), window_.get());
    page_->resize(700, 400);
    page_->show();
    settle();
  }

  ToolInput input(std::optional<std::int64_t> size = 400) const {
    ToolInput in;
    in.assetId = "shot";
    in.path = image_;
    in.revision = 1;
    if (size) {
      in.width = *size;
      in.height = *size / 2;
    }
    return in;
  }
  std::vector<Json> sentOf(const char* method) const {
    std::vector<Json> found;
    for (const Json& message : sent_)
      if (message["method"] == method) found.push_back(message);
    return found;
  }

  QTemporaryDir folder_;
  QString image_;
  ScriptedGateway gateway_;
  std::unique_ptr<OcrController> controller_;
  testing::TestWindow window_{{720, 420}};
  OcrWindowPage* page_ = nullptr;
  std::vector<Json> sent_;
};

TEST_F(OcrWindowPageTest, CropModeConfirmAndEscape) {
  controller_->acceptInput(input(std::nullopt));
  settle();
  page_->setCropping(true);
  EXPECT_EQ(page_->cropSelection(), QRectF(QPointF(0.1, 0.1), QPointF(0.9, 0.9))) << "unknown size: a 1 x 1 frame";
  QTest::keyClick(page_, Qt::Key_Escape);
  EXPECT_FALSE(page_->cropping());

  gateway_.answer(0, QStringLiteral("whole"));
  controller_->acceptInput(input());
  settle();
  gateway_.answer(1, QStringLiteral("whole"));
  page_->setCropping(true);
  EXPECT_EQ(page_->cropSelection(), QRectF(40, 20, 320, 160));
  page_->setCropSelection(QRectF(100, 50, 100, 50));
  waitForTask(page_->confirmCrop());
  settle();
  ASSERT_EQ(gateway_.calls.size(), 3u);
  EXPECT_TRUE(gateway_.calls[2].imagePath.contains("tolvane_ocr_crop_"));
  EXPECT_EQ(controller_->state().cropRectOnOriginal, QRectF(100, 50, 100, 50));
  EXPECT_FALSE(page_->cropping());
  EXPECT_EQ(page_->zoomMode(), OcrZoomMode::fit);
  EXPECT_TRUE(page_->imagePane()->state().cropApplied);
  EXPECT_TRUE(page_->imagePane()->restoreButton()->isVisible());

  // A crop of the crop is cut from the original through the first crop's rectangle.
  gateway_.answer(2, QStringLiteral("crop"));
  page_->setCropping(true);
  page_->setCropSelection(QRectF(50, 0, 50, 50));
  waitForTask(page_->confirmCrop());
  EXPECT_EQ(controller_->state().cropRectOnOriginal, QRectF(150, 50, 50, 50));
  QFile::remove(gateway_.calls[2].imagePath);
  QFile::remove(gateway_.calls[3].imagePath);
}

TEST_F(OcrWindowPageTest, TheResultPaneFollowsTheStateAndCopies) {
  OcrResultPane* pane = page_->resultPane();
  EXPECT_EQ(pane->editor()->placeholderText(), "识别结果会显示在这里。");
  EXPECT_FALSE(pane->recognizeButton()->isButtonEnabled());
  controller_->acceptInput(input());
  settle();
  EXPECT_EQ(pane->editor()->placeholderText(), "正在识别当前选区...");
  gateway_.answer(0, QStringLiteral("recognised words"));
  EXPECT_EQ(pane->editor()->toPlainText(), "recognised words");
  EXPECT_EQ(pane->caption()->text(), "识别结果  本地 · 42 ms");
  EXPECT_EQ(pane->statistics()->text(), "共计：15 字");
  EXPECT_TRUE(pane->copyButton()->isButtonEnabled());
  pane->copyButton()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "recognised words");

  pane->editor()->setPlainText(QStringLiteral("corrected 文字"));
  EXPECT_TRUE(controller_->state().manuallyEdited);
  EXPECT_EQ(controller_->state().editedText, "corrected 文字");
  EXPECT_EQ(pane->statistics()->text(), "英语：9 · 中文：2 · 共计：11 字") << "the statistics follow the edits";

  // The local check does not hold back a cloud recognition.
  controller_->applyModelStatusSnapshot({Json{{"pipelineId", "ocr/ppocrv6-small"}, {"installed", false}}});
  EXPECT_FALSE(pane->recognizeButton()->isButtonEnabled());
  waitForTask(controller_->selectCloudModel("provider-a", "vision", "Vision", false));
  EXPECT_TRUE(pane->recognizeButton()->isButtonEnabled());
}

TEST_F(OcrWindowPageTest, HistorySavesEachCorrectionOnceAndTheDockReportsOnce) {
  controller_->acceptInput(input(), std::nullopt, std::nullopt, QStringLiteral("dock-ocr-5-0"));
  settle();
  gateway_.answer(0, QStringLiteral("dock text"));
  settle();
  ASSERT_EQ(sentOf("ocr.resultRendered").size(), 1u);
  EXPECT_EQ(sentOf("ocr.resultRendered")[0]["payload"], (Json{{"requestId", "dock-ocr-5-0"}, {"success", true}}));
  EXPECT_EQ(sentOf("ocr.diagnosticRecordWritten").size(), 1u);
  controller_->selectLanguage(QStringLiteral("English"));
  settle();
  EXPECT_EQ(sentOf("ocr.resultRendered").size(), 1u) << "a second build reports nothing";

  EXPECT_FALSE(page_->historyEnabled());
  waitForTask(page_->toggleHistory());
  ASSERT_EQ(sentOf("history.saveRequested").size(), 1u);
  const Json first = sentOf("history.saveRequested")[0]["payload"];
  EXPECT_EQ(first["operation"], "create");
  EXPECT_EQ(first["correctedOcrText"], "dock text");
  EXPECT_EQ(first["moduleState"]["recognizedText"], "dock text");
  controller_->selectLanguage(QStringLiteral("日本語"));
  settle();
  EXPECT_EQ(sentOf("history.saveRequested").size(), 1u) << "once named, the saved text is not saved again";
  controller_->editText(QStringLiteral("dock text, corrected"));
  settle();
  const std::vector<Json> saves = sentOf("history.saveRequested");
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_EQ(saves[1]["payload"]["operation"], "update");
  EXPECT_EQ(saves[1]["payload"]["history"]["recordId"], "rec-1");
  EXPECT_EQ(saves[1]["payload"]["expectedRevision"], 2);
  controller_->selectLanguage(QStringLiteral("中文"));
  settle();
  EXPECT_EQ(sentOf("history.saveRequested").size(), 2u) << "the same text is not saved again";
}

}  // namespace
}  // namespace app

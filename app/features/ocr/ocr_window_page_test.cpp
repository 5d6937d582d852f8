// The OCR tab offscreen: its model cards, language codes and the page's own flows
// (crop mode, confirm, Escape, copy, history saves and the dock report) over a scripted gateway.
#include "app/features/ocr/ocr_window_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/shared/picture_input/picture_pane.h"
#include "app/shared/widgets/tool_window/tool_panel.h"
#include "app/features/ocr/ocr_controller.h"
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
  cards = buildOcrModelCards(testing::modelEntries(entries), state, offer);
  EXPECT_EQ(cards[0].actionState, UnifiedModelActionState::failed);
  EXPECT_FALSE(cards[0].selected) << "a local card is selected only while recognising locally";
  EXPECT_EQ(cards[3].cardId, "cloud/ocr/model/p%2F1/m%201");
  EXPECT_TRUE(cards[3].selected);
  state.cloudTier = OcrCloudTier::professional;
  cards = buildOcrModelCards(testing::modelEntries(entries), state, offer);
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
  page_->pictureInput().setCropping(true);
  EXPECT_EQ(page_->pictureInput().cropSelection(), QRectF(QPointF(0.1, 0.1), QPointF(0.9, 0.9))) << "unknown size: a 1 x 1 frame";
  QTest::keyClick(page_, Qt::Key_Escape);
  EXPECT_FALSE(page_->pictureInput().cropping());

  gateway_.answer(0, QStringLiteral("whole"));
  controller_->acceptInput(input());
  settle();
  gateway_.answer(1, QStringLiteral("whole"));
  page_->pictureInput().setCropping(true);
  EXPECT_EQ(page_->pictureInput().cropSelection(), QRectF(40, 20, 320, 160));
  page_->pictureInput().setCropSelection(QRectF(100, 50, 100, 50));
  waitForTask(page_->pictureInput().confirmCrop());
  settle();
  ASSERT_EQ(gateway_.calls.size(), 3u);
  EXPECT_TRUE(gateway_.calls[2].imagePath.contains("tolvane_ocr_crop_"));
  EXPECT_EQ(controller_->state().cropRectOnOriginal, QRectF(100, 50, 100, 50));
  EXPECT_FALSE(page_->pictureInput().cropping());
  EXPECT_EQ(page_->pictureInput().zoomMode(), PictureZoomMode::fit);
  EXPECT_TRUE(page_->imagePane()->state().cropApplied);
  EXPECT_TRUE(page_->imagePane()->restoreButton()->isVisible());

  // A crop of the crop is cut from the original through the first crop's rectangle.
  gateway_.answer(2, QStringLiteral("crop"));
  page_->pictureInput().setCropping(true);
  page_->pictureInput().setCropSelection(QRectF(50, 0, 50, 50));
  waitForTask(page_->pictureInput().confirmCrop());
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
  controller_->applyModelStatusSnapshot(testing::modelEntries({Json{{"pipelineId", "ocr/ppocrv6-small"}, {"installed", false}}}));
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

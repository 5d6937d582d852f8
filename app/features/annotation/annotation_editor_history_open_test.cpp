// A capture archived in a real history database, reopened in the editor through the launcher: what
// a blur or a mosaic hid stays hidden.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/core/annotation/mark_codec.h"
#include "app/core/capture/png_encoder.h"
#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_test_support.h"
#include "app/features/annotation/annotation_editor_controller.h"
#include "app/features/annotation/annotation_editor_render.h"
#include "app/features/annotation/annotation_editor_test_support.h"
#include "app/features/history/history_record_launcher.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

constexpr QRectF kHidden(20, 20, 60, 40);

// One-pixel black and white squares: any blur or mosaic changes every pixel of its area.
QImage checkerboard() {
  QImage image(120, 80, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
  return image;
}

std::string name(MarkType type) { return std::string(enumName(type)); }

QImage argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

bool showsPictureIn(const QImage& shown, const QImage& picture, const QRectF& area) {
  for (int y = int(area.top()) + 4; y < int(area.bottom()) - 4; ++y)
    for (int x = int(area.left()) + 4; x < int(area.right()) - 4; ++x)
      if (shown.pixel(x, y) == picture.pixel(x, y)) return true;
  return false;
}

class HistoryOpenInEditor : public ::testing::Test {
 protected:
  void SetUp() override { service = testing::startedHistory(dir.path()); }
  void TearDown() override { service->dispose(); }

  // A capture as the overlay archives it: the plain crop, the marked picture, the marks beside an
  // empty session.
  HistoryRecord archiveCapture(const Json& marks, const QImage& rendered) {
    HistoryArchiveInput input;
    input.draft.fields = testing::sampleRecord(QString(), 1000, HistoryRecordKind::capture);
    input.draft.fields.width = picture.width();
    input.draft.fields.height = picture.height();
    input.draft.fields.annotationsJson = QString::fromStdString(marks.dump());
    input.draft.fields.moduleStateJson = QStringLiteral("{}");
    input.originalBytes = encodePngFast(picture);
    input.renderedBytes = encodePngFast(rendered);
    return waitForTask(service->archive(input));
  }

  ToolTransfer reopen(const HistoryRecord& record) {
    const ToolTransfer transfer = waitForTask(HistoryRecordLauncher(*service).buildTransfer(record.id));
    editor.acceptTransfer(transfer);
    return transfer;
  }

  QTemporaryDir dir;
  std::unique_ptr<HistoryService> service;
  AnnotationEditorController editor{nullptr, false};
  const QImage picture = checkerboard();
};

TEST_F(HistoryOpenInEditor, ABlurredAndAMosaickedCaptureOpenWithTheirMarksEditable) {
  for (const MarkType type : {MarkType::blur, MarkType::mask}) {
    const Mark hiding = test::rectMark(QStringLiteral("hide"), kHidden, type);
    const QImage rendered = argb(paintAnnotatedImage(picture, picture.size(), {hiding}, true));
    ASSERT_FALSE(showsPictureIn(rendered, picture, kHidden)) << name(type) << ": the fixture hides the area";
    const HistoryRecord record = archiveCapture(Json::array({overlayMarkToJson(hiding)}), rendered);

    const ToolTransfer transfer = reopen(record);
    const AnnotationEditorState& state = editor.state();
    ASSERT_TRUE(state.input) << name(type);
    ASSERT_EQ(state.marks().size(), 1) << name(type);
    EXPECT_EQ(state.marks()[0].type, type);
    EXPECT_EQ(state.marks()[0].rect, kHidden);
    EXPECT_EQ(state.history->recordId, record.id);

    // The editor draws its marks over its picture: the same pixels as the card's marked picture.
    const QImage opened = argb(paintAnnotatedImage(QImage(state.input->path), picture.size(), state.marks(), state.sequenceEnabled));
    EXPECT_EQ(opened, rendered) << name(type);
    EXPECT_FALSE(showsPictureIn(opened, picture, kHidden)) << name(type);
  }
}

TEST_F(HistoryOpenInEditor, MarksThatCannotAllBeReadOpenTheMarkedPictureOrNothing) {
  const Mark hiding = test::rectMark(QStringLiteral("hide"), kHidden, MarkType::mask);
  const QImage rendered = argb(paintAnnotatedImage(picture, picture.size(), {hiding}, true));
  // The mosaic is readable, the mark after it is of a kind this version does not know.
  Json marks = Json::array({overlayMarkToJson(hiding), overlayMarkToJson(hiding)});
  marks[1]["type"] = "hologram";

  const HistoryRecord record = archiveCapture(marks, rendered);
  const ToolTransfer transfer = reopen(record);
  const AnnotationEditorState& state = editor.state();
  ASSERT_TRUE(state.input);
  EXPECT_EQ(state.input->assetId, record.assetWithRole(HistoryAssetRole::rendered)->id);
  EXPECT_TRUE(state.marks().isEmpty()) << "the marks are in the picture";
  EXPECT_FALSE(transfer.modulePayload.contains("annotationsJson"));
  EXPECT_EQ(argb(QImage(state.input->path)), rendered);

  // Without its marked picture the record opens no picture at all, and says which one is missing.
  const HistoryRecord bare = archiveCapture(marks, rendered);
  ASSERT_TRUE(QFile::remove(*service->assetStore()->resolveOwned(*bare.assetWithRole(HistoryAssetRole::rendered))));
  const ToolTransfer none = waitForTask(HistoryRecordLauncher(*service).buildTransfer(bare.id));
  EXPECT_FALSE(none.input);
  EXPECT_EQ(none.modulePayload["historyAssetError"]["code"], "HistoryAssetUnavailable");
}

}  // namespace
}  // namespace app

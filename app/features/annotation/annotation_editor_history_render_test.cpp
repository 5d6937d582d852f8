// The editor's history saves on a real history database: the record's rendered file and thumbnail
// carry the marks drawn over the saved picture, its original stays the picture itself.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "app/core/annotation/mark_codec.h"
#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_service.h"
#include "app/features/annotation/annotation_editor_render.h"
#include "app/features/annotation/annotation_editor_test_support.h"
#include "app/core/history/history_save_message.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

constexpr QRgb kPicture = 0xFFE8D2B4;
constexpr QRgb kMarkColor = 0xFFFF0000;

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class EditorHistorySave : public ::testing::Test {
 protected:
  EditorHistorySave() {
    HistoryServiceConfig config;
    config.applicationSupportDirectory = f.dir.filePath("support");
    // The picture stands for one the user picked, in a folder the rule was told about.
    config.inputRule = std::make_shared<InputFileRule>(std::vector<QString>{f.dir.path()});
    config.renderMarks = [](const HistorySaveRequest& request, const QByteArray& bytes) {
      return renderSavedAnnotations(request, bytes, QString());
    };
    service = std::make_unique<HistoryService>(std::move(config));
    picture = f.image("picked.png", 200, 120, QColor::fromRgb(kPicture));
  }

  static Json marksAt(QRectF rect) {
    Mark mark = test::rectMark("m", rect);
    mark.style.color = kMarkColor;
    mark.style.strokeWidth = 6;
    return Json::array({markToJson(mark)});
  }
  // What the editor sends: the picture by path, its marks and its session, no image bytes.
  Json payloadFor(const QString& path, const std::string& annotationsJson) const {
    return Json{{"kind", "annotation"},
                {"title", "标注记录"},
                {"input", {{"path", path.toStdString()}, {"width", 200}, {"height", 120}}},
                {"annotationsJson", annotationsJson},
                {"moduleState", {{"sequenceEnabled", false}}},
                {"explicitSave", true}};
  }
  QString fileOf(const HistoryRecord& record, HistoryAssetRole role) const {
    const HistoryAsset* asset = record.assetWithRole(role);
    if (!asset) return {};
    return service->assetStore()->resolveExistingOwned(*asset).value_or(QString());
  }

  test::PreferenceFixture f;
  std::unique_ptr<HistoryService> service;
  QString picture;
};

TEST_F(EditorHistorySave, TheRenderedFileAndThumbnailShowTheMarksAndTheOriginalIsThePicture) {
  const HistoryRecord record =
      waitForTask(service->archiveRequest(historySaveRequestFromJson(payloadFor(picture, marksAt(QRectF(40, 30, 100, 60)).dump()))));
  ASSERT_EQ(record.assets.size(), 3u);
  EXPECT_EQ(bytesOf(fileOf(record, HistoryAssetRole::original)), bytesOf(picture));

  const QImage rendered(fileOf(record, HistoryAssetRole::rendered));
  ASSERT_EQ(rendered.size(), QSize(200, 120));
  EXPECT_EQ(rendered.pixel(40, 60), kMarkColor) << "the rectangle's left edge";
  EXPECT_EQ(rendered.pixel(90, 60), kPicture) << "inside the outline";
  EXPECT_EQ(rendered.pixel(5, 5), kPicture);
  const QImage original(fileOf(record, HistoryAssetRole::original));
  EXPECT_EQ(original.pixel(40, 60), kPicture);

  // The thumbnail is made from the rendered file: the left edge shows red at its scale.
  const QImage thumbnail(fileOf(record, HistoryAssetRole::thumbnail));
  ASSERT_FALSE(thumbnail.isNull());
  const double scale = thumbnail.width() / 200.0;
  const QColor edge = thumbnail.pixelColor(int(40 * scale), int(60 * scale));
  EXPECT_GT(edge.red(), 200);
  EXPECT_LT(edge.green(), 150) << "a picture without the mark";
}

TEST_F(EditorHistorySave, MarksThatCannotBeReadLeaveThePictureAsTheRenderedFile) {
  for (const std::string& unreadable : {std::string("[{\"type\": \"rect\""), std::string(R"({"marks": 3})"),
                                        std::string(R"([{"type":"rect","id":"m","rect":"wide"}])")}) {
    const HistoryRecord record = waitForTask(service->archiveRequest(historySaveRequestFromJson(payloadFor(picture, unreadable))));
    ASSERT_EQ(record.assets.size(), 3u) << unreadable;
    EXPECT_EQ(bytesOf(fileOf(record, HistoryAssetRole::rendered)), bytesOf(picture)) << unreadable;
    EXPECT_EQ(bytesOf(fileOf(record, HistoryAssetRole::original)), bytesOf(picture)) << unreadable;
  }
  // No marks at all: the rendered file is a copy of the picture too.
  const HistoryRecord empty = waitForTask(service->archiveRequest(historySaveRequestFromJson(payloadFor(picture, "[]"))));
  EXPECT_EQ(bytesOf(fileOf(empty, HistoryAssetRole::rendered)), bytesOf(picture));
}

TEST_F(EditorHistorySave, AnUpdateFromTheStoredOriginalKeepsItAndRedrawsTheRenderedFile) {
  const HistoryRecord first =
      waitForTask(service->archiveRequest(historySaveRequestFromJson(payloadFor(picture, marksAt(QRectF(40, 30, 100, 60)).dump()))));
  const QString storedOriginal = fileOf(first, HistoryAssetRole::original);
  const HistoryAsset originalAsset = *first.assetWithRole(HistoryAssetRole::original);

  // Reopened from history, the editor's picture is the stored original; the mark has moved.
  Json update = payloadFor(storedOriginal, marksAt(QRectF(120, 20, 60, 80)).dump());
  update["history"] = {{"recordId", first.id.toStdString()}, {"recordRevision", first.contentRevision}};
  const HistoryRecord second = waitForTask(service->archiveRequest(historySaveRequestFromJson(update)));
  EXPECT_EQ(second.contentRevision, 2);
  EXPECT_EQ(second.assetWithRole(HistoryAssetRole::original)->id, originalAsset.id) << "the original is kept";
  EXPECT_EQ(bytesOf(fileOf(second, HistoryAssetRole::original)), bytesOf(picture));
  EXPECT_NE(second.assetWithRole(HistoryAssetRole::rendered)->id, first.assetWithRole(HistoryAssetRole::rendered)->id);
  const QImage rendered(fileOf(second, HistoryAssetRole::rendered));
  EXPECT_EQ(rendered.pixel(120, 60), kMarkColor) << "the moved mark";
  EXPECT_EQ(rendered.pixel(40, 60), kPicture) << "the old place is clear";
  EXPECT_TRUE(fileOf(second, HistoryAssetRole::thumbnail).size() > 0);

  // Saved again unchanged: nothing is rewritten.
  Json again = update;
  again["history"]["recordRevision"] = second.contentRevision;
  const HistoryRecord third = waitForTask(service->archiveRequest(historySaveRequestFromJson(again)));
  EXPECT_EQ(third.contentRevision, 3);
  EXPECT_EQ(third.assetWithRole(HistoryAssetRole::rendered)->id, second.assetWithRole(HistoryAssetRole::rendered)->id);
}

}  // namespace
}  // namespace app

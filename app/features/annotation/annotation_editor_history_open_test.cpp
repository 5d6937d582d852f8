// A capture archived in a real history database, reopened in the editor through the launcher: what
// a blur or a mosaic hid stays hidden.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/annotation/mark_codec.h"
#include "app/core/annotation/sticky_template_catalog.h"
#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/features/capture/capture_crop_render.h"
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
  HistoryRecord archiveCapture(const Json& marks, const QImage& rendered, const Json& moduleState = Json::object(),
                               const QImage& original = QImage()) {
    const QImage source = original.isNull() ? picture : original;
    HistoryArchiveInput input;
    input.draft.fields = testing::sampleRecord(QString(), 1000, HistoryRecordKind::capture);
    input.draft.fields.width = source.width();
    input.draft.fields.height = source.height();
    if (!marks.is_null()) input.draft.fields.annotationsJson = QString::fromStdString(marks.dump());
    input.draft.fields.moduleStateJson = QString::fromStdString(moduleState.dump());
    input.originalBytes = encodePngFast(source);
    input.renderedBytes = encodePngFast(rendered);
    return waitForTask(service->archive(input));
  }

  // The record opened its marked picture, with no mark over it, and says why.
  void expectMarkedPicture(const HistoryRecord& record, const ToolTransfer& transfer, const QImage& rendered,
                           const char* code, const std::string& label) {
    const AnnotationEditorState& state = editor.state();
    ASSERT_TRUE(state.input) << label;
    EXPECT_EQ(state.input->assetId, record.assetWithRole(HistoryAssetRole::rendered)->id) << label;
    EXPECT_TRUE(state.marks().isEmpty()) << label;
    EXPECT_TRUE(state.document.history().undoSteps().isEmpty()) << label;
    EXPECT_FALSE(transfer.modulePayload.contains("annotationsJson")) << label;
    EXPECT_EQ(transfer.modulePayload.value("historyMarksNotice", Json::object()).value("code", ""), code) << label;
    const std::optional<QString> notice = editor.takeTransferNotice();
    EXPECT_TRUE(notice && !notice->isEmpty()) << label;
    EXPECT_EQ(argb(QImage(state.input->path)), rendered) << label;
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

// A damaged mark in either place a record keeps its marks: beside an empty session, or in the
// session itself. The blur or mosaic is never left out while the original opens.
TEST_F(HistoryOpenInEditor, ARecordWithADamagedMarkOpensItsMarkedPictureWithANotice) {
  const Mark framed = test::rectMark(QStringLiteral("frame"), QRectF(2, 2, 10, 10));
  struct Damage {
    const char* name;
    std::function<Json(const Json& hiding)> marks;
  };
  const auto moved = [](double at) {
    return [at](const Json& hiding) {
      Json damaged = hiding;
      damaged["rect"]["left"] = at;
      damaged["rect"]["top"] = at;
      return Json::array({damaged});
    };
  };
  const std::vector<Damage> damages = {
      {"rect \"damaged\"",
       [&](const Json& hiding) {
         Json damaged = hiding;
         damaged["rect"] = "damaged";
         return Json::array({markToJson(framed), damaged});
       }},
      {"unknown type beside a good mark",
       [](const Json& hiding) {
         Json unknown = hiding;
         unknown["id"] = "other";
         unknown["type"] = "hologram";
         return Json::array({hiding, unknown});
       }},
      {"1e30", moved(1e30)},
      {"1e308", moved(1e308)},
      {"-1e308", moved(-1e308)},
  };
  for (const MarkType type : {MarkType::blur, MarkType::mask}) {
    const Mark hiding = test::rectMark(QStringLiteral("hide"), kHidden, type);
    const QImage rendered = argb(paintAnnotatedImage(picture, picture.size(), {hiding}, true));
    for (const Damage& damage : damages) {
      const Json marks = damage.marks(overlayMarkToJson(hiding));
      for (const bool inSession : {false, true}) {
        const std::string label = name(type) + ", " + damage.name + (inSession ? ", in the session" : ", beside it");
        const HistoryRecord record = inSession ? archiveCapture(Json(), rendered, Json{{"marks", marks}})
                                               : archiveCapture(marks, rendered);
        const ToolTransfer transfer = reopen(record);
        expectMarkedPicture(record, transfer, rendered, "HistoryMarksUnreadable", label);
        EXPECT_FALSE(showsPictureIn(argb(QImage(editor.state().input->path)), picture, kHidden)) << label;
      }
    }
  }
}

// An undo step holds marks too: one damaged there is as good as one damaged in the list.
TEST_F(HistoryOpenInEditor, ADamagedUndoStepOpensTheMarkedPictureToo) {
  const Mark hiding = test::rectMark(QStringLiteral("hide"), kHidden, MarkType::blur);
  const QImage rendered = argb(paintAnnotatedImage(picture, picture.size(), {hiding}, true));
  Json damaged = markToJson(hiding);
  damaged["rect"]["width"] = "wide";
  const Json session{{"marks", Json::array({markToJson(hiding)})}, {"undoStack", Json::array({Json::array({damaged})})}};
  const HistoryRecord record = archiveCapture(Json(), rendered, session);
  expectMarkedPicture(record, reopen(record), rendered, "HistoryMarksUnreadable", "undo step");
}

// Each bound at its value still opens editable marks; one past it opens the marked picture with
// its own notice, and nothing else of the record is lost.
TEST_F(HistoryOpenInEditor, ARecordPastABoundOpensItsMarkedPicture) {
  const Mark hiding = test::rectMark(QStringLiteral("hide"), kHidden, MarkType::blur);
  const QImage rendered = argb(paintAnnotatedImage(picture, picture.size(), {hiding}, true));
  const auto many = [&](qsizetype count) {
    Json list = Json::array();
    for (qsizetype i = 0; i < count; ++i) {
      Json m = markToJson(hiding);
      m["id"] = "m" + std::to_string(i);
      list.push_back(std::move(m));
    }
    return list;
  };
  const auto pen = [&](qsizetype points) {
    Mark stroke = test::rectMark(QStringLiteral("pen"), QRectF(0, 0, 100, 60), MarkType::pen);
    for (qsizetype i = 0; i < points; ++i) stroke.strokePoints.append({QPointF(double(i % 100), 30), 0.5});
    return Json::array({markToJson(hiding), markToJson(stroke)});
  };
  const auto note = [&](qsizetype length) {
    Mark text = test::rectMark(QStringLiteral("note"), QRectF(0, 0, 100, 60), MarkType::text);
    text.text = QString(length, QLatin1Char('a'));
    return Json::array({markToJson(hiding), markToJson(text)});
  };
  const auto steps = [&](qsizetype count) {
    Json stack = Json::array();
    for (qsizetype i = 0; i < count; ++i) stack.push_back(Json::array());
    return Json{{"marks", Json::array({markToJson(hiding)})}, {"undoStack", stack}};
  };
  struct Case {
    const char* name;
    Json marks;    // beside the session
    Json session;  // the module state
    bool editable;
  };
  const std::vector<Case> cases = {
      {"marks at the bound", many(StoredMarkBounds::kMarks), Json::object(), true},
      {"one mark past it", many(StoredMarkBounds::kMarks + 1), Json::object(), false},
      {"20000 points", pen(StoredMarkBounds::kPointsPerMark), Json::object(), true},
      {"20001 points", pen(StoredMarkBounds::kPointsPerMark + 1), Json::object(), false},
      {"10000 characters", note(StoredMarkBounds::kTextPerMark), Json::object(), true},
      {"10001 characters", note(StoredMarkBounds::kTextPerMark + 1), Json::object(), false},
      {"200 undo steps", Json(), steps(StoredMarkBounds::kUndoSteps), true},
      {"201 undo steps", Json(), steps(StoredMarkBounds::kUndoSteps + 1), false},
      {"a session past the byte bound", Json(),
       Json{{"marks", Json::array({markToJson(hiding)})}, {"padding", std::string(StoredMarkBounds::kSessionBytes, 'x')}},
       false},
  };
  for (const Case& c : cases) {
    const HistoryRecord record = archiveCapture(c.marks, rendered, c.session);
    const ToolTransfer transfer = reopen(record);
    if (c.editable) {
      ASSERT_TRUE(editor.state().input) << c.name;
      EXPECT_EQ(editor.state().input->assetId, record.assetWithRole(HistoryAssetRole::original)->id) << c.name;
      EXPECT_FALSE(editor.state().marks().isEmpty()) << c.name;
      EXPECT_FALSE(editor.takeTransferNotice()) << c.name;
    } else {
      expectMarkedPicture(record, transfer, rendered, "HistoryMarksPastBound", c.name);
    }
    EXPECT_EQ(editor.state().history->recordId, record.id) << c.name;
  }
}

// Soft stripes and rings: a mosaic, a blur and every note's picture show.
QImage backdrop(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x / 6 + y / 6) % 2) * 200 + 30));
  return image;
}

// Every kind of mark as the overlay draws it, notes with a template picture, a picture of the
// user's, a tint and a plain colour; a capture archives them, and the record reopened in the
// editor draws the pixels of the capture's own export.
TEST_F(HistoryOpenInEditor, AReopenedCaptureDrawsTheSamePixelsAsItsFirstExport) {
  const QSize size(480, 360);
  const QImage backdropPicture = backdrop(size);
  const StickyTemplateOption pagoda = stickyTemplatePictures().front();
  ASSERT_TRUE(pagoda.assetPath);
  const QString assetRoot = dir.filePath("data");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(assetRoot + "/" + *pagoda.assetPath).path()));
  QImage templatePicture(64, 36, QImage::Format_RGB32);
  templatePicture.fill(QColor::fromRgb(0xB0413E));
  ASSERT_TRUE(templatePicture.save(assetRoot + "/" + *pagoda.assetPath, "WEBP"));
  QImage userPicture(32, 24, QImage::Format_RGB32);
  userPicture.fill(QColor::fromRgb(0x3CB371));
  ASSERT_TRUE(userPicture.save(dir.filePath("note.png")));

  int counter = 0;
  const auto mark = [&](MarkType type, QRectF rect, std::optional<QString> text = std::nullopt) {
    Mark m = test::rectMark(QStringLiteral("m%1").arg(++counter), rect, type);
    m.text = std::move(text);
    return m;
  };
  QList<Mark> marks;
  marks << mark(MarkType::rect, QRectF(10, 10, 90, 60));
  marks.back().style.cornerRadius = 12;
  marks << mark(MarkType::ellipse, QRectF(110, 10, 90, 60));
  Mark arrow = mark(MarkType::arrow, QRectF(210, 10, 90, 60));
  arrow.pathPoints = {QPointF(0, 0), QPointF(1, 1)};
  marks << arrow;
  Mark polyline = mark(MarkType::polyline, QRectF(310, 10, 90, 60));
  polyline.pathPoints = {QPointF(0, 1), QPointF(0.5, 0), QPointF(1, 1)};
  marks << polyline;
  Mark pen = mark(MarkType::pen, QRectF(10, 90, 90, 60));
  pen.strokePoints = {{QPointF(15, 140), 0.5}, {QPointF(40, 100), 0.7}, {QPointF(70, 130), 0.9}, {QPointF(95, 95), 0.6}};
  marks << pen;
  marks << mark(MarkType::text, QRectF(110, 90, 120, 40), QStringLiteral("文字 Text"));
  Mark templated = mark(MarkType::sticky, QRectF(240, 90, 110, 80), QStringLiteral("大雁塔"));
  templated.style.stickyTemplate = StickyTemplate::journal;
  templated.style.stickyBackgroundMode = StickyBackgroundMode::image;
  templated.style.stickyImageBorderEnabled = true;
  templated.style.stickyAssetId = pagoda.id;
  marks << templated;
  Mark pictured = mark(MarkType::sticky, QRectF(360, 90, 110, 80), QStringLiteral("图"));
  pictured.style = pictured.style.copyWith({.stickyBackgroundMode = StickyBackgroundMode::image,
                                            .stickyAssetId = QString::fromUtf8(kStickyUploadOptionId),
                                            .stickyImagePath = dir.filePath("note.png")});
  marks << pictured;
  Mark tinted = mark(MarkType::sticky, QRectF(10, 180, 110, 80), QStringLiteral("淡色"));
  tinted.style.cornerRadius = 20;
  tinted.style.stickyTemplate = StickyTemplate::panda;
  tinted.style.stickyBackgroundMode = StickyBackgroundMode::tint;
  tinted.style.stickyTintColor = 0xFF7C3AED;
  marks << tinted;
  Mark solid = mark(MarkType::sticky, QRectF(130, 180, 110, 80));
  solid.style.stickyTemplate = StickyTemplate::chengdu;
  solid.style.stickyBackgroundMode = StickyBackgroundMode::solid;
  marks << solid;
  marks << mark(MarkType::mask, QRectF(250, 180, 100, 70));
  marks << mark(MarkType::blur, QRectF(360, 180, 100, 70));

  StickyTemplateImageCache cache(assetRoot);
  const auto picturesOf = [&](const QList<Mark>& of) {
    QFuture<StickyPictures> loading = cache.picturesFor(of);
    EXPECT_TRUE(QTest::qWaitFor([&] { return loading.isFinished(); }, 5000));
    return loading.result();
  };
  const StickyPictures shown = picturesOf(marks);
  ASSERT_FALSE(shown.pictureFor(templated.style).isNull()) << "the template picture is there";
  ASSERT_FALSE(shown.pictureFor(pictured.style).isNull());

  // The capture: its export, and its marks as it archives them.
  const CaptureImageMapping oneToOne{QSizeF(size), QSizeF(size)};
  const QRectF selection(QPointF(0, 0), QSizeF(size));
  const QImage exported = argb(renderAnnotatedCrop(oneToOne, marks, selection, backdropPicture, shown));
  Json archived = Json::array();
  for (const Mark& m : marksInCropPixels(marks, oneToOne, oneToOne.selectionToPixelRect(selection)))
    archived.push_back(overlayMarkToJson(m));
  const HistoryRecord record = archiveCapture(archived, exported, Json::object(), backdropPicture);

  reopen(record);
  const AnnotationEditorState& state = editor.state();
  ASSERT_TRUE(state.input);
  EXPECT_EQ(state.input->assetId, record.assetWithRole(HistoryAssetRole::original)->id) << "the marks are editable";
  ASSERT_EQ(state.marks().size(), marks.size());
  for (qsizetype i = 0; i < marks.size(); ++i) EXPECT_EQ(state.marks()[i], marks[i]) << "mark " << i;
  const QImage reopened =
      argb(paintAnnotatedImage(QImage(state.input->path), size, state.marks(), state.sequenceEnabled, picturesOf(state.marks())));
  EXPECT_TRUE(reopened == exported) << "the reopened record draws its first export";
}

}  // namespace
}  // namespace app

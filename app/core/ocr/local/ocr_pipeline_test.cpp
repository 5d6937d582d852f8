// The pipeline on the real small model, run by the real worker.
#include "app/core/ocr/local/ocr_pipeline.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

#include "app/core/ocr/local/ocr_dictionary.h"
#include "app/core/ocr/local/ocr_image_ops.h"
#include "app/core/ocr/local/ocr_recognize_message.h"
#include "app/core/ocr/local/ocr_test_support.h"
#include "common/wait_for_task.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using common::waitForTask;

class OcrPipelineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    small = new testing::SmallOcrPipeline();
    runner = small->runner;
    pipeline = small->pipeline.get();
  }
  static void TearDownTestSuite() { delete small; }
  void SetUp() override {
    if (!pipeline) GTEST_SKIP() << small->why;
  }

  static inline testing::SmallOcrPipeline* small = nullptr;
  static inline std::shared_ptr<NativeTensorRunner> runner;
  static inline OcrPipeline* pipeline = nullptr;
};

TEST_F(OcrPipelineTest, RecognisesRenderedLinesInReadingOrder) {
  const QImage image = testing::renderOcrText(
      {640, 200}, {{"Hello World", 20, 20, 28}, {QString::fromUtf8("你好，世界"), 360, 22, 28},
                   {"Second line 42", 20, 110, 24}});
  std::optional<OcrRunTrace> trace;
  const auto result = waitForTask(pipeline->recognize(image, nullptr, OcrTraceContext{"r1", "sha", "p", "v"},
                                                      [&](OcrRunTrace t) { trace = std::move(t); }));
  // The two far-apart items of the first row are read as one row, a blank for the gap between them.
  EXPECT_EQ(result.text, QString::fromUtf8("Hello World 你好，世界\nSecond line 42"));
  ASSERT_EQ(result.lines.size(), 3u);
  for (const auto& line : result.lines) {
    EXPECT_GT(line.confidence, 0.8) << line.text.toStdString();
    EXPECT_EQ(line.rotationDegrees, 0);
    EXPECT_GE(line.box.left, 0);
    EXPECT_LE(line.box.right, 640);
  }
  ASSERT_TRUE(trace);
  const auto& json = trace->json;
  EXPECT_EQ(json["stageCallCounts"]["det"], 1);
  // Lines read this surely leave a turned reading no room to win: the classifier does not run.
  EXPECT_EQ(json["stageCallCounts"].value("cls", 0), 0);
  EXPECT_EQ(json["stageCallCounts"]["worker"], 1 + json["stageCallCounts"]["rec"].get<int>());
  EXPECT_TRUE(json["compactUsed"]);
  EXPECT_TRUE(json["recOutputShapes"].empty());
  EXPECT_EQ(json["detInputShape"], common::Json({1, 3, 256, 736}));
  EXPECT_EQ(json["joinedText"], result.text.toStdString());
  EXPECT_EQ(json["cropSha256s"].size(), 3u);
}

TEST_F(OcrPipelineTest, UpsideDownTextIsTurnedAndReported) {
  const QImage upright = testing::renderOcrText({400, 80}, {{"Upside down text", 20, 20, 30}});
  const auto result = waitForTask(pipeline->recognize(rotate180(upright), nullptr));
  ASSERT_EQ(result.lines.size(), 1u);
  EXPECT_EQ(result.lines[0].text, "Upside down text");
  EXPECT_EQ(result.lines[0].rotationDegrees, 180);
}

// A lone brace or digit is tall and reads as surely upside down ("}" as "{", "6" as "9"): turned
// by the crop's quarter turn or the classifier, it is read as it stands too, and that wins.
TEST_F(OcrPipelineTest, LoneGlyphsAreReadAsTheyStand) {
  struct Case {
    QString glyph;
    int pixelSize;
    bool dark;
  };
  const Case cases[] = {{"}", 16, false}, {"}", 20, true}, {"{", 16, false}, {"6", 14, true}, {"9", 14, false}};
  for (const auto& c : cases) {
    QImage image(120, 60, QImage::Format_RGB888);
    image.fill(c.dark ? QColor(32, 34, 38) : QColor(250, 250, 250));
    QPainter painter(&image);
    painter.setPen(c.dark ? QColor(225, 228, 232) : QColor(20, 20, 20));
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(c.pixelSize);
    painter.setFont(font);
    painter.drawText(24, 16 + c.pixelSize, c.glyph);
    painter.end();
    const auto result = waitForTask(pipeline->recognize(image, nullptr));
    EXPECT_EQ(result.text, c.glyph) << c.pixelSize << (c.dark ? " px dark" : " px light");
    for (const auto& line : result.lines) EXPECT_EQ(line.rotationDegrees, 0) << c.glyph.toStdString();
  }
  // The classifier takes this one (the first line of a code scene) for upside down.
  const QImage scene(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + "/tools/ocr_screens/code-16px-light.png");
  ASSERT_FALSE(scene.isNull());
  const auto lines = waitForTask(pipeline->recognize(scene, nullptr)).lines;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().text, "}");
  EXPECT_EQ(lines.front().rotationDegrees, 0);
}

// The recogniser reads no blank between ideographs and digits or Latin words; the crop's blank
// columns tell a space from the side bearings of glyphs set close.
TEST_F(OcrPipelineTest, BlanksBetweenScriptsAreReadFromTheCrop) {
  const QString texts[] = {QString::fromUtf8("共 128 条记录，已选择 3 条"), QString::fromUtf8("共128条记录，已选择3条"),
                           QString::fromUtf8("模型大小约 31.8 MB"),         QString::fromUtf8("模型大小约31.8MB"),
                           QString::fromUtf8("第3页共12页"),               QString::fromUtf8("使用Python编写的工具")};
  for (const int size : {11, 13, 16, 20})
    for (const auto& text : texts) {
      const QImage image = testing::renderOcrText({480, 64}, {{text, 12, 16, size}});
      EXPECT_EQ(waitForTask(pipeline->recognize(image, nullptr)).text, text) << size << " px";
    }
}

TEST_F(OcrPipelineTest, SmallWordsOnALargeEmptyScreenAreAllFound) {
  // 11 px menu words on a 1920 x 1088 screen (no resize before the detector): with the detector
  // normalised by 0.5 and 0.5 none of them is found; the model itself still misses a few.
  const QStringList words{QString::fromUtf8("编辑"), QString::fromUtf8("视图"), QString::fromUtf8("设置"),
                          QString::fromUtf8("帮助"), QString::fromUtf8("历史记录"), QString::fromUtf8("截图")};
  std::vector<testing::RenderedLine> lines;
  for (int i = 0; i < words.size(); ++i) lines.push_back({words[i], 660, 380 + 22 * i, 11});
  const auto result = waitForTask(pipeline->recognize(testing::renderOcrText({1920, 1088}, lines), nullptr));
  ASSERT_GE(result.lines.size(), 4u) << result.text.toStdString();
  qsizetype next = 0;
  for (const auto& line : result.lines) {
    const qsizetype at = words.indexOf(line.text, next);
    EXPECT_GE(at, next) << line.text.toStdString() << ": a word of the screen, in reading order";
    next = at + 1;
  }
}

TEST_F(OcrPipelineTest, BlankImageRunsOnlyTheDetector) {
  QImage blank(300, 100, QImage::Format_RGB888);
  blank.fill(Qt::white);
  std::optional<OcrRunTrace> trace;
  const auto result = waitForTask(pipeline->recognize(blank, nullptr, OcrTraceContext{},
                                                      [&](OcrRunTrace t) { trace = std::move(t); }));
  EXPECT_TRUE(result.lines.empty());
  EXPECT_EQ(result.text, "");
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->json["stageCallCounts"]["worker"], 1);
  EXPECT_TRUE(trace->json["recBatchInputShapes"].empty());
  for (const char* key : {"det_preprocess_ms", "det_worker_call_ms", "det_postprocess_ms", "rec_batch_prepare_ms",
                          "rec_pipeline_ms", "final_postprocess_ms", "pipeline_total_ms"})
    EXPECT_TRUE(trace->json.at("stageTimingsMs").contains(key)) << key;
}

// A runner given a thread count loads its sessions on that many threads, whatever the default.
TEST_F(OcrPipelineTest, RunnerLoadsItsSessionsOnTheThreadsItIsGiven) {
  NativeTensorRunner threeThreads(small->env.bridge(), small->folder, std::nullopt, 3);
  waitForTask(threeThreads.load(OcrModelContract::recognizer()));
  const QImage crop = testing::renderOcrText({96, 48}, {{"42", 4, 4, 30}});
  const auto input = normalizeToChw(crop, 96, 48);
  const std::vector<qint64> shape{1, 3, 48, 96};
  const OcrRequestContext context{"threads-1", {}};
  waitForTask(threeThreads.runWithDiagnostics("rec.onnx", input, shape, true, &context));
  const auto reports = threeThreads.diagnosticExecutionReports("threads-1");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].fields["cpu_threads"], 3);
  waitForTask(threeThreads.dispose());
}

TEST_F(OcrPipelineTest, CompactAndFullRecogniserOutputsDecodeAlike) {
  const QImage crop = testing::renderOcrText({300, 48}, {{QString::fromUtf8("Mixed 中文 text 123"), 4, 4, 30}});
  const int width = 300;
  const auto input = normalizeToChw(resizeBilinear(crop, width, 48), width, 48);
  const std::vector<qint64> shape{1, 3, 48, width};
  const auto compact = waitForTask(runner->runRecCompactWithDiagnostics(input, shape, false, nullptr));
  const auto full = waitForTask(runner->runWithDiagnostics("rec.onnx", input, shape, false, nullptr));
  const auto& dictionary = pipeline->dictionary();
  const auto a = decodeOcrRecCompact(compact, 0, 1, dictionary);
  const auto b = decodeOcrRecFull(full, 0, 1, dictionary);
  EXPECT_EQ(a.text, QString::fromUtf8("Mixed 中文 text 123"));
  EXPECT_EQ(a.text, b.text);
  EXPECT_NEAR(a.confidence, b.confidence, 1e-6);
  EXPECT_THROW(decodeOcrRecCompact(compact, 0, 2, dictionary), OcrModelContractFailure);  // batch differs
  EXPECT_NO_THROW(decodeOcrRecFull(full, 0, 1, dictionary));
}

TEST_F(OcrPipelineTest, CancellationStopsTheRunAndLeavesNoTrackedRun) {
  const QImage image = testing::renderOcrText({400, 80}, {{"Cancel me", 20, 20, 30}});
  OcrRequestContext context{"cancel-1", [] { return true; }};
  EXPECT_THROW(waitForTask(pipeline->recognize(image, &context)), OcrRequestCancelled);
  EXPECT_EQ(runner->activeRunCount(), 0u);
  waitForTask(runner->cancelRequest("no-such-request"));  // returns at once
}

// Lines (text, rotation, box, polygon) in reading order, one JSON text a line, then the joined text.
QByteArray linesRecord(const OcrResult& result) {
  QByteArray record;
  for (const auto& line : result.lines) {
    common::Json kept = encodeOcrLine(line);
    kept.erase("confidence");
    record += QByteArray::fromStdString(common::writeJson(kept)) + "\n";
  }
  return record + QByteArray::fromStdString(common::writeJson({{"text", result.text.toStdString()}})) + "\n";
}

// A full screen gives the lines it gave before the stages were overlapped: however the crops, the
// classifier and the recogniser batches are scheduled, the result is the same.
TEST_F(OcrPipelineTest, FullScreenGivesItsRecordedLines) {
  const QString source = qEnvironmentVariable("TOLVANE_SOURCE_DIR");
  const QImage screen(source + "/tools/ocr_screens/screen-desktop.png");
  ASSERT_FALSE(screen.isNull());
  QFile golden(source + "/app/core/ocr/local/testdata/screen-desktop.lines.jsonl");
  const QByteArray expected = golden.open(QIODevice::ReadOnly) ? golden.readAll() : QByteArray();
  const QByteArray actual = linesRecord(waitForTask(pipeline->recognize(screen, nullptr)));
  if (actual != expected) {
    QFile out(QDir::temp().filePath("screen-desktop.lines.jsonl"));
    if (out.open(QIODevice::WriteOnly)) out.write(actual);
    ADD_FAILURE() << "the lines differ from " << golden.fileName().toStdString() << "; these lines are in "
                  << out.fileName().toStdString();
  }
}

TEST(OcrRecBatches, WidthsGroupByRatioAndSize) {
  using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(ocrRecBatchRanges({100, 120, 140, 300}), (Ranges{{0, 2}, {2, 3}, {3, 4}}));
  EXPECT_EQ(ocrRecBatchRanges(std::vector<int>(9, 50)), (Ranges{{0, 8}, {8, 9}}));
  EXPECT_TRUE(ocrRecBatchRanges({}).empty());
  using Batches = std::vector<std::vector<std::size_t>>;
  EXPECT_EQ(ocrRecBatchesByWidth({300, 100, 140, 120, 310}), (Batches{{1, 3}, {2}, {0, 4}}));
  EXPECT_EQ(ocrRecBatchesByWidth({50, 90, 50, 50}), (Batches{{0, 2, 3}, {1}}));
  EXPECT_TRUE(ocrRecBatchesByWidth({}).empty());
}

TEST(OcrDetTiles, LargeInputsAreCoveredByOverlappingTilesThatShareTheMapOut) {
  const auto one = ocrDetTiles(1920, 1088);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(std::tie(one[0].width, one[0].height, one[0].ownedRight, one[0].ownedBottom),
            std::tie(one[0].ownedRight, one[0].ownedBottom, one[0].width, one[0].height));
  EXPECT_EQ(one[0].width, 1920);
  for (const auto& [width, height] : {std::pair{4096, 832}, std::pair{4096, 4096}, std::pair{2080, 2080}}) {
    const auto tiles = ocrDetTiles(width, height);
    ASSERT_GT(tiles.size(), 1u);
    std::vector<int> owners(static_cast<std::size_t>(width) * height, 0);
    for (const auto& t : tiles) {
      EXPECT_LE(t.width, 2048);
      EXPECT_EQ(t.width % 32, 0);
      EXPECT_LE(t.x + t.width, width);
      EXPECT_LE(t.y + t.height, height);
      EXPECT_GE(t.ownedLeft, t.x);
      EXPECT_LE(t.ownedRight, t.x + t.width);
      for (int y = t.ownedTop; y < t.ownedBottom; ++y)
        for (int x = t.ownedLeft; x < t.ownedRight; ++x) ++owners[static_cast<std::size_t>(y) * width + x];
    }
    EXPECT_TRUE(std::all_of(owners.begin(), owners.end(), [](int n) { return n == 1; })) << width << "x" << height;
  }
}

}  // namespace
}  // namespace app

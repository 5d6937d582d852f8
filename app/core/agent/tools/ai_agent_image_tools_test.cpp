#include "app/core/agent/tools/agent_image_files.h"
#include "app/core/agent/tools/ai_agent_image_codec.h"
#include "app/core/agent/tools/ai_agent_tool_failure_codec.h"
#include "app/core/agent/tools/image_file_agent_annotation_service.h"
#include "app/core/agent/tools/image_file_agent_crop_service.h"
#include "app/core/agent/tools/ai_agent_tool_set_test_support.h"

namespace app::testing {
namespace {

using common::Json;

class ImageToolsTest : public ToolSetTest {
 protected:
  void SetUp() override {
    ToolSetTest::SetUp();
    source = patterned(1920, 1080);
    savePng(source, in("shot.png"));
  }
  Json crop(int x, int y, int width, int height, const char* output) {
    return Json::object({{"imagePath", at("shot.png")}, {"outputPath", at(output)}, {"x", x}, {"y", y}, {"width", width}, {"height", height}});
  }
  AiAgentToolResult annotate(Json operations, const char* output = "marked.png", const char* image = "shot.png") {
    return call("image.annotate",
                Json::object({{"imagePath", at(image)}, {"outputPath", at(output)}, {"operations", std::move(operations)}}));
  }
  // Pixels of the output that differ from the source, outside `allowed`.
  int changesOutside(const QImage& output, const QRegion& allowed) const {
    int changed = 0;
    for (int y = 0; y < output.height(); ++y) {
      for (int x = 0; x < output.width(); ++x) {
        if (!allowed.contains(QPoint(x, y)) && output.pixel(x, y) != source.pixel(x, y)) ++changed;
      }
    }
    return changed;
  }

  QImage source;
};

TEST_F(ImageToolsTest, CropCopiesTheExactPixelsAndAttachesTheFile) {
  const auto result = call("image.crop", crop(1720, 980, 200, 100, "out/corner.png"));
  ASSERT_TRUE(result.ok) << result.content().toStdString();
  EXPECT_EQ(readArgb(in("out/corner.png")), source.copy(1720, 980, 200, 100));
  EXPECT_EQ(*result.data, Json::object({{"ok", true}, {"path", at("out/corner.png")}, {"width", 200}, {"height", 100}, {"x", 1720}, {"y", 980}}));
  ASSERT_EQ(result.attachments.size(), 1u);
  const ToolInput& image = result.attachments[0];
  EXPECT_TRUE(image.assetId.startsWith("agent-image-output-"));
  EXPECT_EQ(image.kind, ToolInputKind::screenshot);
  EXPECT_EQ(image.path, in("out/corner.png"));
  EXPECT_EQ(image.revision, 1);
  EXPECT_EQ(image.width, 200);
  EXPECT_EQ(image.height, 100);
  EXPECT_FALSE(image.text);

  // Lenient integers: a text and a fraction's integer part.
  Json lenient = crop(0, 5, 3, 2, "lenient.png");
  lenient["x"] = "12";
  lenient["y"] = 4.9;
  ASSERT_TRUE(call("image.crop", lenient).ok);
  EXPECT_EQ(readArgb(in("lenient.png")), source.copy(12, 4, 3, 2));
}

TEST_F(ImageToolsTest, CropRefusesBeforeWritingAnything) {
  writeBytes(in("text.png"), "not a picture");
  writeBytes(in("taken.png"), "keep me");
  Json notImage = crop(0, 0, 1, 1, "a.png");
  notImage["imagePath"] = at("text.png");
  Json noSource = crop(0, 0, 1, 1, "a.png");
  noSource["imagePath"] = at("none.png");
  Json noWidth = crop(0, 0, 1, 1, "a.png");
  noWidth.erase("width");
  Json wordWidth = crop(0, 0, 1, 1, "a.png");
  wordWidth["width"] = "wide";
  struct Case {
    Json arguments;
    const char* code;
  };
  for (const Case& c : {Case{crop(1800, 1000, 200, 100, "a.png"), "cropOutOfBounds"}, Case{crop(-1, 0, 10, 10, "a.png"), "invalidCrop"},
                        Case{crop(0, 0, 0, 10, "a.png"), "invalidCrop"}, Case{notImage, "invalidImage"},
                        Case{noSource, "sourceNotFound"}, Case{noWidth, "invalidArguments"}, Case{wordWidth, "invalidArguments"},
                        Case{crop(0, 0, 5, 5, "taken.png"), "alreadyExists"}}) {
    const auto result = call("image.crop", c.arguments);
    EXPECT_EQ(result.code, c.code) << c.arguments.dump();
    EXPECT_TRUE(result.attachments.empty());
  }
  EXPECT_EQ(call("image.crop", crop(1800, 1000, 200, 100, "a.png")).error, "裁剪区域超出源图片边界：1920×1080");
  EXPECT_FALSE(QFile::exists(in("a.png")));
  EXPECT_EQ(bytesOf(in("taken.png")), "keep me");
  Json replace = crop(0, 0, 5, 5, "taken.png");
  replace["overwrite"] = true;
  ASSERT_TRUE(call("image.crop", replace).ok);
  EXPECT_EQ(readArgb(in("taken.png")), source.copy(0, 0, 5, 5));
}

TEST_F(ImageToolsTest, OutputsWithoutAPathGoBesideTheSourceUnderFreshNames) {
  Json arguments = Json::object({{"imagePath", at("shot.png")}, {"x", 0}, {"y", 0}, {"width", 4}, {"height", 4}});
  const auto first = call("image.crop", arguments);
  const auto second = call("image.crop", arguments);
  ASSERT_TRUE(first.ok && second.ok);
  const QString a = first.attachments[0].path, b = second.attachments[0].path;
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.startsWith(in("shot.crop."))) << a.toStdString();
  EXPECT_TRUE(QFile::exists(a) && QFile::exists(b));
  EXPECT_TRUE(defaultImageOutputPath("/x/a.PNG", "annotated").startsWith("/x/a.annotated."));
  EXPECT_TRUE(defaultImageOutputPath("/x/b.jpg", "crop").startsWith("/x/b.jpg.crop."));
  EXPECT_TRUE(defaultImageOutputPath("/x/b.jpg", "crop").endsWith(".png"));
}

TEST_F(ImageToolsTest, AnnotateChangesOnlyWhereItsMarksAreDrawn) {
  const auto result = annotate(Json::array({
      Json::object({{"type", " Mosaic "}, {"x", 10}, {"y", 10}, {"width", 60}, {"height", 40}, {"blockSize", 8}}),
      Json::object({{"type", "blur"}, {"x", 100}, {"y", 10}, {"width", 60}, {"height", 40}, {"radius", 6}}),
      Json::object({{"type", "redact"}, {"x", 10}, {"y", 100}, {"width", 50}, {"height", 50}, {"color", "#FF000080"}}),
      Json::object({{"type", "rect"}, {"x", 120}, {"y", 100}, {"width", 80}, {"height", 60}, {"thickness", 4}, {"color", "#00FF00"}}),
  }));
  ASSERT_TRUE(result.ok) << result.content().toStdString();
  EXPECT_EQ((*result.data)["operations"], 4);
  EXPECT_EQ((*result.data)["width"], 1920);
  ASSERT_EQ(result.attachments.size(), 1u);
  const QImage output = readArgb(in("marked.png"));
  ASSERT_EQ(output.size(), source.size());
  // Anti-aliased edges of the outline may reach one pixel past its half thickness.
  QRegion drawn = QRegion(10, 10, 60, 40) + QRegion(100, 10, 60, 40) + QRegion(10, 100, 50, 50) +
                  (QRegion(117, 97, 87, 67) - QRegion(123, 103, 75, 55));
  EXPECT_EQ(changesOutside(output, drawn), 0);

  const auto changedIn = [&](const QRect& area) {
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) changed += output.pixel(x, y) != source.pixel(x, y);
    return changed;
  };
  EXPECT_GT(changedIn(QRect(10, 10, 60, 40)), 60 * 40 / 2);
  EXPECT_GT(changedIn(QRect(100, 10, 60, 40)), 60 * 40 / 2);
  // The redaction replaces the pixels, alpha included; the outline's middle is the given colour.
  EXPECT_EQ(output.pixel(10, 100), qRgba(255, 0, 0, 128));
  EXPECT_EQ(output.pixel(59, 149), qRgba(255, 0, 0, 128));
  EXPECT_EQ(output.pixel(120, 130), qRgb(0, 255, 0));
  EXPECT_EQ(output.pixel(160, 100), qRgb(0, 255, 0));
  EXPECT_EQ(output.pixel(160, 130), source.pixel(160, 130));
}

TEST_F(ImageToolsTest, EveryOperationReadsTheUntouchedSource) {
  const Json blur = Json::object({{"type", "blur"}, {"x", 40}, {"y", 40}, {"width", 80}, {"height", 50}, {"radius", 5}});
  const Json mosaic = Json::object({{"type", "pixelate"}, {"x", 30}, {"y", 30}, {"width", 100}, {"height", 70}});
  ASSERT_TRUE(annotate(Json::array({blur}), "blur.png").ok);
  ASSERT_TRUE(annotate(Json::array({mosaic, blur}), "both.png").ok);
  const QImage both = readArgb(in("both.png"));
  EXPECT_EQ(both.copy(40, 40, 80, 50), readArgb(in("blur.png")).copy(40, 40, 80, 50));
  EXPECT_NE(both.pixel(30, 30), source.pixel(31, 31));  // the mosaic is there around the blur

  // Wholly outside the picture nothing changes; a short colour is the opaque black default.
  ASSERT_TRUE(annotate(Json::array({Json::object({{"type", "mosaic"}, {"x", 5000}, {"y", 10}, {"width", 50}, {"height", 50}}),
                                    Json::object({{"type", "blur"}, {"x", -500}, {"y", -500}, {"width", 50}, {"height", 50}}),
                                    Json::object({{"type", "mask"}, {"x", 0}, {"y", 0}, {"width", 2}, {"height", 2}, {"color", "#F00"}})}),
                       "outside.png")
                  .ok);
  const QImage outsideOnly = readArgb(in("outside.png"));
  EXPECT_EQ(changesOutside(outsideOnly, QRegion(0, 0, 2, 2)), 0);
  EXPECT_EQ(outsideOnly.pixel(1, 1), qRgb(0, 0, 0));
}

TEST_F(ImageToolsTest, AnnotateRefusesBadOperationsAndWritesNothing) {
  const Json good = Json::object({{"type", "mosaic"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}});
  const auto circle = annotate(Json::array({good, Json::object({{"type", "circle"}, {"x", 0}, {"y", 0}, {"width", 5}, {"height", 5}})}));
  EXPECT_EQ(circle.code, "invalidOperation");
  EXPECT_EQ(circle.error, "不支持的图片操作：circle");
  EXPECT_EQ((*circle.data)["operationIndex"], 1);
  const auto noWidth = annotate(Json::array({Json::object({{"type", "blur"}, {"x", 0}, {"y", 0}, {"height", 5}})}));
  EXPECT_EQ(noWidth.error, "操作必须包含有效的 x、y、width、height");
  EXPECT_EQ(annotate(Json::array({Json::object({{"type", " "}, {"x", 0}})})).error, "操作类型不能为空");
  EXPECT_EQ(annotate(Json::array()).error, "operations 必须是非空对象数组");
  EXPECT_EQ(annotate(Json::array({good, "mosaic"})).error, "operations 必须是非空对象数组");
  EXPECT_EQ(annotate(Json::object()).error, "imagePath 和 operations 不能为空");
  EXPECT_EQ(annotate(Json::array({good}), "m.png", "none.png").code, "sourceNotFound");
  EXPECT_FALSE(QFile::exists(in("marked.png")));
  EXPECT_FALSE(QFile::exists(in("m.png")));
}

// A refusal reaches the model as the map it always read, its keys in their order: the operation's
// index sits between the code and the text.
TEST_F(ImageToolsTest, ARefusalReadsAsItsMapInKeyOrder) {
  const Json good = Json::object({{"type", "mosaic"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}});
  const auto circle = annotate(Json::array({good, Json::object({{"type", "circle"}, {"x", 0}, {"y", 0}, {"width", 5}, {"height", 5}})}));
  EXPECT_EQ(common::writeJson(*circle.data),
            R"({"ok":false,"code":"invalidOperation","operationIndex":1,"error":"不支持的图片操作：circle"})");
  const auto outside = call("image.crop", crop(1800, 1000, 200, 100, "a.png"));
  EXPECT_EQ(common::writeJson(*outside.data), R"({"ok":false,"code":"cropOutOfBounds","error":"裁剪区域超出源图片边界：1920×1080"})");
  EXPECT_EQ(outside.content().toStdString().rfind(R"({"ok":false,"tool":"image.crop","data":{"ok":false,"code":"cropOutOfBounds")", 0), 0u);
}

// The refusal map the model would read of a service call; null when it did not refuse.
template <class Work>
Json refusalOf(Work work) {
  try {
    work();
  } catch (const AiAgentToolFailure& refusal) {
    return encodeAiAgentRefusal(refusal);
  }
  return Json();
}

TEST_F(ImageToolsTest, AStopBeforeTheWriteLeavesNoFile) {
  common::CancelToken stopped;
  stopped.cancel("user stop");
  EXPECT_EQ(refusalOf([&] { ImageFileAgentCropService().crop(in("shot.png"), 0, 0, 4, 4, in("c.png"), false, stopped); })["code"],
            "cancelled");
  const Json mosaic = Json::array({Json::object({{"type", "mosaic"}, {"x", 0}, {"y", 0}, {"width", 9}, {"height", 9}})});
  const std::vector<ImageOperation> operations = *decodeImageOperations(mosaic);
  const auto annotate = [&] { ImageFileAgentAnnotationService().annotate(in("shot.png"), operations, in("a.png"), false, stopped); };
  EXPECT_EQ(refusalOf(annotate)["code"], "cancelled");
  EXPECT_FALSE(QFile::exists(in("c.png")));
  EXPECT_FALSE(QFile::exists(in("a.png")));
}

}  // namespace
}  // namespace app::testing

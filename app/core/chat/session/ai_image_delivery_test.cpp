#include <gtest/gtest.h>

#include "app/core/chat/session/ai_image_delivery.h"

namespace app {
namespace {

ToolInput image(const QString& path, const QString& assetId = {}) {
  ToolInput input;
  input.assetId = assetId.isEmpty() ? path : assetId;
  input.kind = ToolInputKind::uploadedImage;
  input.path = path;
  input.revision = 1;
  return input;
}

AiAgentToolCall call(const QString& id, const QString& name, common::Json arguments = common::Json::object()) {
  return {id, name, std::move(arguments)};
}

AiAgentToolResult ok(const AiAgentToolCall& call, std::vector<ToolInput> attachments,
                     common::Json data = common::Json::object()) {
  AiAgentToolResult result{call.id, call.name, true, std::move(data)};
  result.attachments = std::move(attachments);
  return result;
}

std::vector<QString> paths(const std::vector<ToolInput>& inputs) {
  std::vector<QString> out;
  for (const auto& input : inputs) out.push_back(input.path);
  return out;
}

// Runs image.crop / image.annotate of `from` giving `to`.
std::vector<QString> derive(AiImageDelivery& delivery, const QString& tool, const QString& from, const QString& to) {
  const auto c = call("c-" + to, tool, {{"imagePath", from.toStdString()}});
  return paths(delivery.collect(c, ok(c, {image(to)})));
}

TEST(AiImageDeliveryTest, ImageCountReadsDigitsAndChineseNumerals) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"给我两张图", 2},        {"生成十张图片", 10},    {"导出十二张成品", 12}, {"要二十张，谢谢", 20},
      {"生成3张图", 3},         {"生成0张图", std::nullopt}, {"各3张不同样式", std::nullopt},
      {"给我三四张图", std::nullopt}, {"please make 4 images", 4}, {"三种风格", 3},
      {"裁剪这张图", std::nullopt},   {"要两张猫", std::nullopt},  // 张 must be followed by a listed word
  };
  for (const auto& [text, count] : cases) EXPECT_EQ(AiImageDelivery::imageCount(QString::fromUtf8(text)), count) << text;
}

TEST(AiImageDeliveryTest, PlainRequestDeliversOriginalAndTheLatestResult) {
  AiImageDelivery delivery(QStringLiteral("帮我裁剪一下"), {image("/in/Shot.png")});
  EXPECT_EQ(derive(delivery, "image.crop", "/in/Shot.png", "/out/crop1.png"), (std::vector<QString>{"/in/Shot.png", "/out/crop1.png"}));
  EXPECT_EQ(derive(delivery, "image.crop", "/in/shot.png", "/out/crop2.png"), (std::vector<QString>{"/in/Shot.png", "/out/crop2.png"}));
  // Annotating the crop replaces it; the original stays first.
  EXPECT_EQ(derive(delivery, "image.annotate", "/out/crop2.png", "/out/marked.png"),
            (std::vector<QString>{"/in/Shot.png", "/out/marked.png"}));
}

TEST(AiImageDeliveryTest, OnlyProcessedLeavesTheOriginalOut) {
  AiImageDelivery delivery(QStringLiteral("只要标注图片"), {image("/in/a.png")});
  EXPECT_TRUE(delivery.onlyProcessed());
  EXPECT_EQ(derive(delivery, "image.crop", "/in/a.png", "/out/b.png"), (std::vector<QString>{"/out/b.png"}));
}

TEST(AiImageDeliveryTest, VariantsKeepTheLastRequestedResults) {
  AiImageDelivery counted(QStringLiteral("生成三张不同样式的图"), {image("/in/a.png")});
  for (const char* out : {"/o/1.png", "/o/2.png", "/o/3.png"}) derive(counted, "image.annotate", "/in/a.png", out);
  EXPECT_EQ(derive(counted, "image.annotate", "/in/a.png", "/o/4.png"),
            (std::vector<QString>{"/o/2.png", "/o/3.png", "/o/4.png"}));

  AiImageDelivery withOriginal(QStringLiteral("生成三张不同样式的图，附上原图"), {image("/in/a.png")});
  for (const char* out : {"/o/1.png", "/o/2.png"}) derive(withOriginal, "image.annotate", "/in/a.png", out);
  EXPECT_EQ(derive(withOriginal, "image.annotate", "/in/a.png", "/o/3.png"),
            (std::vector<QString>{"/in/a.png", "/o/2.png", "/o/3.png"}));

  AiImageDelivery styles(QStringLiteral("做不同样式的标注"), {image("/in/a.png")});
  EXPECT_TRUE(styles.wantsVariants());
  derive(styles, "image.annotate", "/in/a.png", "/o/1.png");
  EXPECT_EQ(derive(styles, "image.annotate", "/in/a.png", "/o/2.png"), (std::vector<QString>{"/o/1.png", "/o/2.png"}));
}

TEST(AiImageDeliveryTest, SourcesAndTextFiles) {
  AiImageDelivery delivery(QStringLiteral("识别文字"), {});
  const auto ocr = call("7", "ocr.recognize", {{"imagePath", "/seen/first.png"}});
  const auto afterOcr = delivery.collect(ocr, ok(ocr, {}));
  ASSERT_EQ(afterOcr.size(), 1u);
  EXPECT_EQ(afterOcr[0].assetId, "ai-ocr-source-7");
  EXPECT_EQ(afterOcr[0].kind, ToolInputKind::uploadedImage);

  const auto open = call("8", "annotation.open", {{"imagePath", "/other.png"}});
  EXPECT_EQ(paths(delivery.collect(open, ok(open, {image("/other.png")}))), (std::vector<QString>{"/seen/first.png"}));
  // The opened image is now the source of an export without an imagePath argument.
  const auto exported = call("9", "annotation.export");
  ToolInput notes = image("/out/notes.txt", "notes");
  notes.kind = ToolInputKind::text;
  EXPECT_EQ(paths(delivery.collect(exported, ok(exported, {image("/out/final.png"), notes}))),
            (std::vector<QString>{"/out/notes.txt", "/other.png", "/out/final.png"}));

  AiAgentToolResult failed = ok(exported, {image("/out/other.png")});
  failed.ok = false;
  EXPECT_EQ(delivery.collect(exported, failed).size(), 3u);
}

TEST(AiImageDeliveryTest, ScreenshotWaitDeliversOriginalAndSelection) {
  AiImageDelivery delivery(QStringLiteral("截图"), {});
  const auto wait = call("1", "screenshot.wait");
  const common::Json data{{"originalPath", "/c/full.png"}, {"resultPath", "/c/crop.png"}};
  EXPECT_EQ(paths(delivery.collect(wait, ok(wait, {image("/c/crop.png"), image("/c/full.png")}, data))),
            (std::vector<QString>{"/c/full.png", "/c/crop.png"}));
  EXPECT_THROW(delivery.collect(wait, ok(wait, {image("/c/full.png")}, data)), std::runtime_error);
}

}  // namespace
}  // namespace app

#include "app/core/agent/tools/ai_agent_tool_set_test_support.h"

namespace app::testing {
namespace {

using common::Json;

class ColorToolsTest : public ToolSetTest {
 protected:
  void SetUp() override {
    ToolSetTest::SetUp();
    QImage grid(100, 50, QImage::Format_ARGB32);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 100; ++x) grid.setPixel(x, y, qRgb(x, y, 7));
    savePng(grid, in("grid.png"));
    QImage pair(2, 1, QImage::Format_ARGB32);
    pair.setPixel(0, 0, qRgba(255, 0, 0, 255));
    pair.setPixel(1, 0, qRgba(0x33, 0x66, 0xCC, 0x80));
    savePng(pair, in("pair.png"));
  }
  AiAgentToolResult extract(Json arguments, const char* image = "grid.png") {
    arguments["imagePath"] = at(image);
    return call("color.extract", std::move(arguments));
  }
  // "x,y" of each sample.
  static QStringList pixels(const AiAgentToolResult& result) {
    QStringList list;
    if (!result.data) return list;
    for (const Json& s : (*result.data)["samples"]) list << QString("%1,%2").arg(s["pixelX"].get<int>()).arg(s["pixelY"].get<int>());
    return list;
  }
  AiAgentToolResult exportPair(const char* output, Json format = nullptr, bool overwrite = false) {
    Json arguments = Json::object({{"imagePath", at("pair.png")},
                                   {"outputPath", at(output)},
                                   {"points", Json::array({Json::object({{"x", 0}, {"y", 0}}), Json::object({{"x", "1"}, {"y", 0}})})}});
    if (!format.is_null()) arguments["format"] = format;
    if (overwrite) arguments["overwrite"] = true;
    return call("color.export", arguments);
  }
};

TEST_F(ColorToolsTest, SamplesAGridOrGivenPointsClampedIntoTheImage) {
  const auto grid = extract(Json::object());
  ASSERT_TRUE(grid.ok) << grid.content().toStdString();
  EXPECT_EQ((*grid.data)["width"], 100);
  EXPECT_EQ((*grid.data)["sourcePath"], at("grid.png"));
  EXPECT_EQ(pixels(grid), QStringList({"12,6", "37,6", "62,6", "87,6", "12,18", "37,18", "62,18", "87,18", "12,31", "37,31",
                                       "62,31", "87,31", "12,43", "37,43", "62,43", "87,43"}));
  EXPECT_EQ((*grid.data)["samples"][1]["hex"], "#250607");  // the pixel itself: red 37, green 6

  const auto tenByTen = extract(Json::object({{"gridRows", 10}, {"gridColumns", 10}}));
  EXPECT_EQ(pixels(tenByTen).size(), 16);
  EXPECT_EQ(pixels(tenByTen)[10], "5,7");  // the second row begins after the whole first one
  EXPECT_EQ(pixels(extract(Json::object({{"gridRows", "3"}}))).size(), 12);
  EXPECT_EQ(pixels(extract(Json::object({{"gridRows", 100}, {"gridColumns", 1}})))[1], "50,1");  // 64 rows
  EXPECT_EQ(pixels(extract(Json::object({{"points", Json::array({Json::object({{"x", 5000}, {"y", -3}}),
                                                                  Json::object({{"x", 2.7}, {"y", "4"}}),
                                                                  Json::object({{"x", 1}, {"y", 1}})})},
                                         {"maxSamples", 2}}))),
            QStringList({"99,0", "2,4"}));
}

TEST_F(ColorToolsTest, ASampleCarriesEveryNotation) {
  const auto red = extract(Json::object({{"points", Json::array({Json::object({{"x", 0}, {"y", 0}})})}}), "pair.png");
  ASSERT_TRUE(red.ok);
  EXPECT_EQ(common::writeJson((*red.data)["samples"][0]),
            R"json({"argb":4294901760,"hex":"#FF0000","hexa":"#FF0000FF","rgb":"rgb(255, 0, 0)","hsl":"hsl(0, 100%, 50%)","hsv":"hsv(0, 100%, 100%)","pixelX":0,"pixelY":0})json");
}

TEST_F(ColorToolsTest, RefusesUnreadableArguments) {
  writeBytes(in("text.png"), "not a picture");
  struct Case {
    const char* tool;
    Json arguments;
    const char* code;
  };
  const Json image = Json::object({{"imagePath", at("grid.png")}});
  const auto with = [&](const char* key, Json value) {
    Json arguments = image;
    arguments[key] = std::move(value);
    arguments["outputPath"] = at("p.json");
    return arguments;
  };
  for (const Case& c : {Case{"color.extract", with("gridRows", 0), "invalidArguments"},
                        Case{"color.extract", with("gridColumns", "many"), "invalidArguments"},
                        Case{"color.extract", with("maxSamples", 65), "invalidArguments"},
                        Case{"color.extract", with("points", Json::array({Json::object({{"x", 1}})})), "invalidArguments"},
                        Case{"color.extract", with("points", Json::array({Json::object({{"x", "left"}, {"y", 1}})})), "invalidArguments"},
                        Case{"color.extract", with("points", Json::object()), "invalidArguments"},
                        Case{"color.extract", with("format", 3), "invalidArguments"},
                        Case{"color.extract", Json::object({{"imagePath", at("missing.png")}}), "sourceNotFound"},
                        Case{"color.extract", Json::object({{"imagePath", at("text.png")}}), "invalidImage"},
                        Case{"color.export", with("format", "xml"), "invalidArguments"},
                        Case{"color.export", image, "invalidArguments"}}) {
    const auto result = call(c.tool, c.arguments);
    EXPECT_EQ(result.code, c.code) << c.tool << " " << c.arguments.dump();
  }
  EXPECT_EQ(call("color.extract", with("gridRows", 0)).error, "吸色参数无效，请检查图片路径、坐标、网格和输出格式");
  EXPECT_FALSE(QFile::exists(in("p.json")));
}

TEST_F(ColorToolsTest, PaletteFilesHaveTheirExactBytes) {
  const auto csv = exportPair("palettes/pair.csv", " CSV ");
  ASSERT_TRUE(csv.ok) << csv.content().toStdString();
  const QByteArray csvBytes =
      "HEX,HEXA,RGB,HSL,HSV,Pixel X,Pixel Y\r\n"
      "\"#FF0000\",\"#FF0000FF\",\"rgb(255, 0, 0)\",\"hsl(0, 100%, 50%)\",\"hsv(0, 100%, 100%)\",\"0\",\"0\"\r\n"
      "\"#3366CC\",\"#3366CC80\",\"rgb(51, 102, 204)\",\"hsl(220, 60%, 50%)\",\"hsv(220, 75%, 80%)\",\"1\",\"0\"";
  EXPECT_EQ(bytesOf(in("palettes/pair.csv")), csvBytes);
  EXPECT_EQ((*csv.data)["format"], "csv");
  EXPECT_EQ((*csv.data)["bytes"], csvBytes.size());
  EXPECT_EQ((*csv.data)["path"], at("palettes/pair.csv"));

  ASSERT_TRUE(exportPair("pair.css", "css").ok);
  EXPECT_EQ(bytesOf(in("pair.css")), ":root {\n  --tolvane-color-1: #FF0000;\n  --tolvane-color-2: #3366CC;\n}\n");

  // No format: JSON, whatever the file is called.
  ASSERT_TRUE(exportPair("named.css").ok);
  const auto written = common::parseJson(bytesOf(in("named.css")).toStdString());
  ASSERT_TRUE(written);
  EXPECT_EQ((*written)[1]["hexa"], "#3366CC80");
  EXPECT_TRUE(bytesOf(in("named.css")).startsWith("[\n  {\n    \"argb\": 4294901760,"));

  const auto again = exportPair("pair.css", "json");
  EXPECT_EQ(again.code, "alreadyExists");
  EXPECT_EQ(again.error, "目标色卡已存在，请明确指定 overwrite=true");
  EXPECT_TRUE(bytesOf(in("pair.css")).startsWith(":root {"));
  ASSERT_TRUE(exportPair("pair.css", "json", true).ok);
  EXPECT_TRUE(bytesOf(in("pair.css")).startsWith("["));
}

TEST_F(ColorToolsTest, ReadingAnImageOutsideTheWorkspaceAsksInSmartMode) {
  savePng(patterned(4, 4), outside + "/far.png");
  ASSERT_TRUE(QFile::link(outside, in("escape")));
  EXPECT_TRUE(call("color.extract", Json::object({{"imagePath", at("grid.png")}}), AiAgentPermissionMode::smart).ok);
  EXPECT_EQ(approvals, 0);
  const auto refused = call("color.extract", Json::object({{"imagePath", at("escape/far.png")}}), AiAgentPermissionMode::smart);
  EXPECT_EQ(refused.code, "permissionDenied");
  EXPECT_EQ(approvals, 1);
  approvalAnswer = true;
  EXPECT_TRUE(call("color.extract", Json::object({{"imagePath", at("escape/far.png")}}), AiAgentPermissionMode::smart).ok);
}

}  // namespace
}  // namespace app::testing

#include "app/core/tool_windows/bubble/screenshot_bubble_config.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/tool_windows/bubble/screenshot_bubble_image_store.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_messages.h"
#include "common/clock.h"

namespace app {
namespace {

using A = ScreenshotBubbleAction;
using Shortcuts = QList<ScreenshotBubbleShortcut>;

TEST(ScreenshotBubbleConfigTest, DecodeNormalises) {
  struct Case {
    const char* json;
    A primary;
    Shortcuts shortcuts;
  };
  const Case cases[] = {
      {R"({"primaryAction":"selectImage","shortcuts":[{"action":"history","enabled":true}]})", A::capture,
       {{A::history, true}, {A::capture, false}, {A::selectImage, false}, {A::translation, false}}},
      {R"({"primaryAction":"history","shortcuts":[{"action":"aiChat","enabled":false},{"action":"capture"},
          {"action":"aiChat","enabled":true},{"action":"history","enabled":1},{"action":"translation","enabled":true}]})",
       A::history, {{A::aiChat, false}, {A::capture, false}, {A::selectImage, true}, {A::history, false}}},
      {R"({"primaryAction":"captureOcr","shortcuts":[{"action":"nope"},{"action":"translation","enabled":true}, 5]})",
       A::captureOcr, {{A::translation, true}, {A::capture, false}, {A::selectImage, false}, {A::aiChat, false}}},
  };
  for (const Case& c : cases) {
    const auto config = ScreenshotBubbleConfig::decode(QString(c.json));
    ASSERT_TRUE(config.has_value()) << c.json;
    EXPECT_EQ(config->primaryAction(), c.primary) << c.json;
    EXPECT_EQ(config->shortcuts(), c.shortcuts) << c.json;
    EXPECT_EQ(config->appearance(), ScreenshotBubbleAppearance()) << c.json;
    EXPECT_EQ(config->themeId(), "deep_space_blue") << c.json;
  }
  for (const char* bad : {"", "{", "[]", R"({"shortcuts":[{"action":"capture"}]})",
                          R"({"primaryAction":"capture","shortcuts":{}})",
                          R"({"primaryAction":"capture","shortcuts":[{"action":"nope"}]})",
                          R"({"primaryAction":"Capture","shortcuts":[{"action":"capture"}]})",
                          R"({"primaryAction":"capture","shortcuts":[{"action":7}]})"}) {
    EXPECT_FALSE(ScreenshotBubbleConfig::decode(QString(bad)).has_value()) << bad;
  }
  EXPECT_THROW(screenshotBubbleConfigFromJson(common::Json::parse(
                   R"({"primaryAction":"capture","shortcuts":[{"action":true}]})")),
               common::JsonTypeError);
  EXPECT_FALSE(ScreenshotBubbleConfig::decode(std::nullopt).has_value());
}

TEST(ScreenshotBubbleConfigTest, RoundTripAndThemeResolution) {
  const ScreenshotBubbleConfig def;
  EXPECT_EQ(def.encode(),
            R"({"primaryAction":"capture","shortcuts":[{"action":"capture","enabled":true},)"
            R"({"action":"selectImage","enabled":true},{"action":"translation","enabled":false},)"
            R"({"action":"aiChat","enabled":false}],"appearance":{"selectedId":"logo","showBorder":true,)"
            R"("customImagePaths":[]},"themeId":"deep_space_blue"})");
  const auto pine = def.copyWith({.themeId = QString("morning_pine")});
  EXPECT_EQ(ScreenshotBubbleConfig::decode(pine.encode()), pine);
  EXPECT_EQ(def.copyWith({.themeId = QString("sunset")}).themeId(), "deep_space_blue");
  EXPECT_EQ(def.enabledShortcuts().size(), 2);
  EXPECT_EQ(def.copyWith({.shortcuts = Shortcuts{}}).shortcuts().size(), 4);
}

TEST(ScreenshotBubbleAppearanceTest, Normalisation) {
  const auto fromJson = [](const char* json) { return *screenshotBubbleAppearanceFromJson(common::Json::parse(json)); };
  const auto a = fromJson(
      R"({"customImagePaths":[" /a.png ","/a.png","","/b.png","/c.png","/d.png","/e.png", 3],"selectedId":"custom:/e.png","showBorder":0})");
  EXPECT_EQ(a.customImagePaths(), QStringList({"/a.png", "/b.png", "/c.png", "/d.png"}));
  EXPECT_EQ(a.selectedId(), "logo");
  EXPECT_TRUE(a.showBorder());
  EXPECT_FALSE(fromJson(R"({"showBorder":false})").showBorder());
  EXPECT_EQ(fromJson(R"({"selectedId":"pet:sunset"})").selectedId(), "logo");
  EXPECT_EQ(fromJson(R"({"selectedId":"bubble:morning_pine"})").selectedId(), "bubble:morning_pine");
  const auto blue = fromJson(R"({"selectedId":"blue"})");
  EXPECT_EQ(blue.selectedId(), "blue");
  EXPECT_EQ(blue.pinBuiltIn("morning_pine").selectedId(), "bubble:morning_pine");
  EXPECT_EQ(ScreenshotBubbleAppearance().pinBuiltIn("sunset").selectedId(), "pet:deep_space_blue");
  EXPECT_EQ(ScreenshotBubbleAppearance().iconThemeId("sunset"), "deep_space_blue");
  EXPECT_EQ(fromJson(R"({"selectedId":"pet:morning_pine"})").iconThemeId("deep_space_blue"), "morning_pine");
  EXPECT_FALSE(screenshotBubbleAppearanceFromJson(common::Json::array()).has_value());

  const auto added = a.addCustomImage("/f.png");  // a fifth image does not fit
  EXPECT_EQ(added.customImagePaths(), a.customImagePaths());
  EXPECT_EQ(added.selectedId(), "logo");
  const auto chosen = ScreenshotBubbleAppearance().addCustomImage(" /x.png");
  EXPECT_EQ(chosen.customImagePaths(), QStringList({"/x.png"}));
  const auto custom = ScreenshotBubbleAppearance().addCustomImage("/x.png");
  EXPECT_EQ(custom.selectedCustomPath(), "/x.png");
  EXPECT_EQ(custom.removeCustomImage("/x.png").selectedId(), "logo");
  EXPECT_TRUE(custom.removeCustomImage("/x.png").customImagePaths().isEmpty());

  const auto choices = ScreenshotBubbleAppearance::builtInChoices();
  ASSERT_EQ(choices.size(), 4);
  EXPECT_EQ(choices[0].id, "bubble:deep_space_blue");
  EXPECT_EQ(choices[0].label, "蓝色气泡");
  EXPECT_EQ(choices[2].id, "pet:deep_space_blue");
  EXPECT_EQ(choices[3].label, "熊猫");
}

TEST(ScreenshotBubbleImageStoreTest, SavesAndRemovesOnlyInsideItsFolder) {
  QTemporaryDir dir;
  common::ManualClock clock(1'700'000'000'123'456);
  ScreenshotBubbleImageStore store(dir.path(), &clock);
  const QString path = store.save("PNGDATA");
  EXPECT_EQ(path, dir.path() + "/screenshot-bubble-images/bubble-1700000000123456.png");
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), "PNGDATA");

  QFile outside(dir.filePath("keep.png"));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.close();
  store.remove(dir.filePath("keep.png"));
  store.remove(store.folder() + "/../keep.png");
  store.remove(store.folder());
  store.remove(store.folder() + "/missing.png");
  EXPECT_TRUE(QFile::exists(dir.filePath("keep.png")));
  store.remove(store.folder() + "/./" + QFileInfo(path).fileName());
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace app

#include "app/core/annotation/annotation_color_store.h"
#include "app/core/annotation/dock_color_history_store.h"
#include "app/core/annotation/sticky_image_storage.h"
#include "app/core/annotation/sticky_template_catalog.h"
#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/core/annotation/sticky_template_recent_store.h"
#include "app/core/annotation/color_sample_codec.h"

#include "platform/plugins/preferences/preference_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace app {
namespace {

int argc = 1;
char name[] = "annotation_store_test";
char* argv[] = {name, nullptr};

class Stores : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { static QCoreApplication application(argc, argv); }
  QString file() const { return dir.filePath("preferences.json"); }
  QTemporaryDir dir;
};

template <class T>
T wait(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return future.result();
}

TEST_F(Stores, CustomColoursNormaliseOnLoad) {
  platform::PreferenceStore prefs(file());
  struct Case { const char* stored; QList<QRgb> expected; };
  const Case cases[] = {
      {"[4284524026, 4294901760, 4294901760, \"x\", 4294967040.9]", {0xFFFF0000, 0xFFFFFF00}},
      {"not json", {}},
      {"{\"a\": 1}", {}},
      {"", {}},
      {"[-1, 1e300]", {}},  // white is a default; 1e300 has low bits 0 (transparent black)
  };
  for (const Case& c : cases) {
    wait(prefs.setString(AnnotationColorStore::kKey, QString::fromUtf8(c.stored)));
    const QList<QRgb> loaded = AnnotationColorStore::load(prefs);
    if (QByteArray(c.stored) == "[-1, 1e300]") {
      EXPECT_EQ(loaded, (QList<QRgb>{0u})) << c.stored;
      continue;
    }
    EXPECT_EQ(loaded, c.expected) << c.stored;
  }
  common::Json many = common::Json::array();
  for (int i = 0; i < 25; ++i) many.push_back(0xFF000100u + i);
  wait(prefs.setString(AnnotationColorStore::kKey, QString::fromStdString(many.dump())));
  EXPECT_EQ(AnnotationColorStore::load(prefs).size(), 20);
}

TEST_F(Stores, AddRemoveAndMergingSave) {
  QList<QRgb> list;
  list = AnnotationColorStore::add(list, 0xFF60A5FA);  // a default
  EXPECT_TRUE(list.isEmpty());
  list = AnnotationColorStore::add(list, 0xFF010203);
  EXPECT_EQ(AnnotationColorStore::add(list, 0xFF010203), list);
  EXPECT_TRUE(AnnotationColorStore::remove(list, 0xFF010203).isEmpty());

  platform::PreferenceStore windowA(file());
  platform::PreferenceStore windowB(file());
  const QList<QRgb> knownA = AnnotationColorStore::load(windowA);
  wait(AnnotationColorStore::save(windowB, {0xFF0000AA}, {}));  // another window adds a colour
  wait(AnnotationColorStore::save(windowA, {0xFF0000BB}, knownA));
  EXPECT_EQ(AnnotationColorStore::load(windowA), (QList<QRgb>{0xFF0000BB, 0xFF0000AA}));
  // A removal by a window that knew the colour sticks.
  wait(AnnotationColorStore::save(windowA, {0xFF0000BB}, {0xFF0000BB, 0xFF0000AA}));
  EXPECT_EQ(AnnotationColorStore::load(windowA), (QList<QRgb>{0xFF0000BB}));
}

TEST_F(Stores, ColourHistorySkipsDamagedSamples) {
  platform::PreferenceStore prefs(file());
  ColorSample a{"a", 0xFF112233, {1.4, 2}, {3, 4}, QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC)};
  ColorSample b = a;
  b.id = "b";
  b.argb = 0xFF445566;
  ColorSample a2 = a;
  a2.id = "a2";
  wait(DockColorHistoryStore::save(prefs, {a, b, a2}));
  const common::Json map = colorSampleJson(a);
  EXPECT_EQ(map["hex"], "#112233");
  EXPECT_EQ(map["hexa"], "#112233FF");
  EXPECT_EQ(map["rgb"], "rgb(17, 34, 51)");
  EXPECT_EQ(map["screenX"], 1);
  const auto loaded = DockColorHistoryStore::load(prefs);
  ASSERT_EQ(loaded.size(), 3);
  const auto newest = DockColorHistoryStore::newestFirst(loaded);
  ASSERT_EQ(newest.size(), 2);
  EXPECT_EQ(newest[0].id, "a2");
  EXPECT_EQ(newest[1].id, "b");

  common::Json damaged = common::Json::array({map, 3, map});
  damaged[2].erase("createdAt");
  damaged.push_back(map);
  damaged[3]["screenX"] = "left";
  EXPECT_EQ(DockColorHistoryStore::decode(damaged).size(), 1);
}

TEST_F(Stores, StickyRecents) {
  auto option = [](int i) { return StickyTemplateOption{QString::number(i), "l", std::nullopt, std::nullopt}; };
  QList<StickyTemplateOption> six;
  for (int i = 0; i < 6; ++i) six.append(option(i));
  const auto moved = StickyTemplateRecentStore::remember(six, option(2));
  EXPECT_EQ(moved.size(), 6);
  EXPECT_EQ(moved[0].id, "2");
  EXPECT_EQ(moved[3].id, "3");
  const auto added = StickyTemplateRecentStore::remember(six, option(9));
  EXPECT_EQ(added.last().id, "4");

  common::Json stored = common::Json::array({{{"id", ""}, {"label", "x"}}});
  for (int i = 0; i < 8; ++i) stored.push_back({{"id", std::to_string(i)}, {"label", "x"}, {"assetPath", nullptr}});
  EXPECT_EQ(StickyTemplateRecentStore::decode(stored)->size(), 6);
  EXPECT_EQ(StickyTemplateRecentStore::decode(stored)->first().id, "0");
  stored[1]["imagePath"] = 3;
  EXPECT_FALSE(StickyTemplateRecentStore::decode(stored));

  platform::PreferenceStore prefs(file());
  wait(StickyTemplateRecentStore::save(prefs, added));
  EXPECT_EQ(StickyTemplateRecentStore::load(prefs), added);
}

TEST_F(Stores, CatalogueLookups) {
  EXPECT_EQ(stickyTemplateCatalog().size(), 73);
  EXPECT_EQ(stickyTemplatePictures().size(), 72);
  EXPECT_EQ(stickyTemplateOptionFor(QStringLiteral("mapo-tofu")), stickyTemplatePictures()[71]);
  EXPECT_EQ(*stickyTemplatePictures()[0].assetPath, "assets/sticky_templates/wide_ifs_panda.webp");
  const auto upload = stickyTemplateOptionFor(QStringLiteral("custom-upload"));
  ASSERT_TRUE(upload);
  EXPECT_FALSE(upload->assetPath || upload->imagePath);
  EXPECT_FALSE(stickyTemplateOptionFor(QStringLiteral("nope")));
  EXPECT_EQ(stickyTemplateCategoryFor(*stickyTemplateOptionFor(QStringLiteral("sichuan-hotpot"))), StickyTemplateCategory::food);
  EXPECT_EQ(stickyTemplateCategoryFor(*upload), StickyTemplateCategory::scenery);
  int wide = 0;
  for (const auto& o : stickyTemplatePictures()) wide += o.assetPath->contains("/wide_");
  EXPECT_EQ(wide, 21);
}

TEST_F(Stores, ImageCacheSharesOneLoadAndForgetsFailures) {
  QImage(4, 4, QImage::Format_ARGB32).save(dir.filePath("user.png"));
  StickyTemplateImageCache cache(dir.path());
  QSignalSpy arrived(&cache, &StickyTemplateImageCache::imageArrived);
  const QString user = dir.filePath("user.png");
  EXPECT_TRUE(cache.imageFor(QStringLiteral("assets/x.webp"), user).isNull());
  const QFuture<QImage> second = cache.loadImage(std::nullopt, user);
  EXPECT_EQ(wait(second).size(), QSize(4, 4));
  EXPECT_EQ(arrived.count(), 1);
  EXPECT_FALSE(cache.imageFor(std::nullopt, user).isNull());
  EXPECT_TRUE(wait(cache.loadImage(std::nullopt, dir.filePath("missing.png"))).isNull());
  EXPECT_EQ(arrived.count(), 1);
  EXPECT_TRUE(wait(cache.loadImage(std::nullopt, std::nullopt)).isNull());
}

TEST_F(Stores, SavesStickyImagesUnderTheSupportFolder) {
  const SavedStickyImage saved = wait(saveStickyImageBytes(dir.path(), QByteArray("png"), 123));
  EXPECT_EQ(saved.path, dir.filePath("Tolvane/annotation-assets/tolvane_sticky_crop_123.png"));
  QFile file(saved.path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "png");
}

}  // namespace
}  // namespace app

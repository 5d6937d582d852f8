#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_test_support.h"
#include "common/crypto.h"

namespace app {
namespace {

using testing::pngBytes;

struct StoreFixture : ::testing::Test {
  QTemporaryDir dir;
  QString root() const { return dir.filePath("assets"); }
};

TEST_F(StoreFixture, WritesVerifiedFilesWithStableLocationIds) {
  HistoryAssetStore store(std::nullopt, root());
  store.initialize();
  EXPECT_EQ(*store.currentLocationId(), HistoryAssetStore::locationIdFor(root()));
  EXPECT_EQ(store.currentLocationId()->size(), 24);
  EXPECT_NE(HistoryAssetStore::locationIdFor("/a"), HistoryAssetStore::locationIdFor("/b"));
  const QByteArray bytes = pngBytes(10, 10);
  const auto asset = store.writeBytes(bytes, "rec", HistoryAssetRole::original);
  EXPECT_EQ(asset.sha256, common::sha256Hex(bytes));
  EXPECT_TRUE(asset.relativePath.startsWith("rec/original-"));
  EXPECT_EQ(testing::readFile(*store.resolveOwned(asset)), bytes);
  EXPECT_TRUE(QDir(root() + "/.tmp").isEmpty());
  EXPECT_TRUE(store.deleteOwned(asset));
  EXPECT_TRUE(store.deleteOwned(asset));  // already gone
}

TEST_F(StoreFixture, ThumbnailSizes) {
  struct Case {
    int w, h, tw, th;
  };
  for (const auto& c : std::vector<Case>{{1000, 500, 480, 240}, {300, 600, 240, 480}, {200, 200, 480, 480}}) {
    const QImage image = QImage::fromData(HistoryAssetStore::makeThumbnail(pngBytes(c.w, c.h)));
    EXPECT_EQ(image.size(), QSize(c.tw, c.th)) << c.w << "x" << c.h;
  }
  EXPECT_EQ(HistoryAssetStore::makeThumbnail("not an image"), QByteArray("not an image"));
}

TEST_F(StoreFixture, RefusesEscapes) {
  HistoryAssetStore store(std::nullopt, root());
  store.initialize();
  const QString outside = dir.filePath("outside");
  QDir().mkpath(outside);
  testing::writeFile(outside + "/secret.png", "x");
  HistoryAsset escaping{"a", "r", *store.currentLocationId(), HistoryAssetRole::original, "../outside/secret.png"};
  EXPECT_FALSE(store.resolveOwned(escaping));
  EXPECT_FALSE(store.deleteOwned(escaping));
  HistoryAsset unknown = escaping;
  unknown.locationId = "nope";
  unknown.relativePath = "r/x.png";
  EXPECT_FALSE(store.resolveOwned(unknown));
  // A record folder that is a link to outside, and a file that is a link to outside.
  QFile::link(outside, root() + "/linked");
  HistoryAsset viaFolder{"b", "linked", *store.currentLocationId(), HistoryAssetRole::original, "linked/secret.png"};
  EXPECT_THROW(store.deleteOwned(viaFolder), HistoryStateError);
  QDir().mkpath(root() + "/r");
  QFile::link(outside + "/secret.png", root() + "/r/link.png");
  HistoryAsset viaFile{"c", "r", *store.currentLocationId(), HistoryAssetRole::original, "r/link.png"};
  EXPECT_THROW(store.deleteOwned(viaFile), HistoryStateError);
  EXPECT_FALSE(store.resolveExistingOwned(viaFile));
  EXPECT_TRUE(QFile::exists(outside + "/secret.png"));
  // A temporary folder that leads outside the root is refused.
  const QString badRoot = dir.filePath("bad");
  QDir().mkpath(badRoot);
  QFile::link(outside, badRoot + "/.tmp");
  EXPECT_THROW(store.setRootPath(badRoot), HistoryStateError);
  EXPECT_EQ(*store.currentRoot(), root());
}

struct CorruptingStore : HistoryAssetStore {
  using HistoryAssetStore::HistoryAssetStore;
  QByteArray readBack(const QString& path) override { return HistoryAssetStore::readBack(path) + "!"; }
};

TEST_F(StoreFixture, FailedVerificationLeavesNothing) {
  CorruptingStore store(std::nullopt, root());
  store.initialize();
  try {
    store.writeBytes("abc", "rec", HistoryAssetRole::original);
    FAIL();
  } catch (const HistoryStateError& e) {
    EXPECT_STREQ(e.what(), "History asset verification failed");
  }
  EXPECT_TRUE(QDir(root() + "/rec").isEmpty());
  EXPECT_TRUE(QDir(root() + "/.tmp").isEmpty());
}

TEST_F(StoreFixture, OldRootsStayReachableAndTempsAreCleared) {
  HistoryAssetStore store(std::nullopt, root());
  store.initialize();
  const auto old = store.writeBytes("old", "rec", HistoryAssetRole::original);
  store.setRootPath(dir.filePath("second"));
  EXPECT_EQ(testing::readFile(*store.resolveOwned(old)), QByteArray("old"));
  EXPECT_TRUE(store.deleteOwned(old));
  testing::writeFile(dir.filePath("second/.tmp/left.png"), "x");
  QDir().mkpath(dir.filePath("second/.tmp/sub"));
  store.cleanupOrphanTemps();
  EXPECT_FALSE(QFile::exists(dir.filePath("second/.tmp/left.png")));
  EXPECT_TRUE(QDir(dir.filePath("second/.tmp/sub")).exists());
}

}  // namespace
}  // namespace app

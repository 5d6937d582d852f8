// Every picture the themes and the brand name is drawn, in the module itself.
#include "app/shared/widgets/artwork.h"

#include <gtest/gtest.h>

#include "app/core/foundation/theme/theme_registry.h"
#include "app/shared/widgets/theme_auth_backdrop.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

QStringList assetsOf(const ThemeDefinition& theme) {
  QStringList assets{theme.coverAsset};
  for (const QString& path : theme.artwork.bubble.paths) assets << path;
  for (const std::optional<QString>& path : {theme.artwork.guestLight, theme.artwork.guestDark,
                                             theme.artwork.peekingLight, theme.artwork.peekingDark,
                                             theme.chrome->loginArtwork, theme.chrome->loginFoliage,
                                             theme.chrome->peekingArtwork})
    if (path) assets << *path;
  const ThemeAccountArtAssets& account = theme.chrome->accountArt;
  assets << account.guestLight << account.normalLight << account.guestDark << account.normalDark;
  return assets;
}

// Share of pixels that are not transparent.
double coverage(const QImage& image) {
  int painted = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0;
  return double(painted) / (image.width() * image.height());
}

TEST(ArtworkTest, EveryAssetOfEveryThemeAndTheBrandIsDrawn) {
  testing::testApp();
  QStringList assets{QString::fromUtf8(BrandMark::kAsset)};
  for (const ThemeDefinition* theme : ThemeRegistry::themes()) assets << assetsOf(*theme);
  EXPECT_GE(assets.size(), 2 + 2 * 9 + 8);
  for (const QString& asset : assets) {
    SCOPED_TRACE(asset.toStdString());
    EXPECT_TRUE(Artwork::exists(asset));
    EXPECT_FALSE(Artwork::naturalSize(asset).isEmpty());
    const QImage image = Artwork::render(asset, {64, 64});
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(coverage(image), 0.05);  // a drawing, not an empty canvas
  }
}

TEST(ArtworkTest, NamesKeepTheirFolderAndTradeTheSuffixForSvg) {
  EXPECT_EQ(Artwork::resourceFor("assets/themes/morning_pine/panda_step_alt.webp"),
            ":/assets/themes/morning_pine/panda_step_alt.svg");
  EXPECT_EQ(Artwork::resourceFor(""), "");
  EXPECT_FALSE(Artwork::exists("assets/themes/none.webp"));
  EXPECT_TRUE(Artwork::render("assets/themes/none.webp", {10, 10}).isNull());
  const QImage fitted = Artwork::renderFitted("assets/themes/deep_space_blue/theme_cover.webp", {100, 100}, 2);
  EXPECT_EQ(fitted.size(), QSize(200, 125));  // 320 x 200 fitted into 100 x 100 at twice the pixels
  EXPECT_EQ(fitted.devicePixelRatio(), 2);
}

}  // namespace
}  // namespace app

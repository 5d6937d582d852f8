#include "app/shared/color_value_card/color_value_card.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

QWidget* child(QWidget* root, const QString& name) { return root->findChild<QWidget*>(name); }

QStringList rowTexts(ColorValueCard& card) {
  QStringList texts;
  for (const char* name : {"HEX", "HEXA", "RGB", "HSL", "HSV"}) {
    QWidget* row = child(&card, QStringLiteral("color-copy-%1-%2").arg(card.params().id, QLatin1String(name)));
    texts << (row ? row->property("text").toString() : QString());
  }
  return texts;
}

class ColorValueCardTest : public ::testing::Test {
 protected:
  ColorValueCard* make(ColorValueCardParams params) {
    auto* card = new ColorValueCard(std::move(params), &host);
    card->resize(154, ColorValueCard::kHeight);
    host.resize(300, 300);
    host.show();
    return card;
  }
  QWidget host;
};

TEST_F(ColorValueCardTest, RowsCopyTheBareValue) {
  QStringList copied;
  ColorValueCard* card = make({.id = "c1", .colors = {0xFF1E90FF}, .onCopy = [&](const QString& v) { copied << v; }});
  QWidget* rgb = child(card, "color-copy-c1-RGB");
  ASSERT_TRUE(rgb);
  QTest::mouseClick(rgb, Qt::LeftButton);
  EXPECT_EQ(copied, QStringList{"rgb(30, 144, 255)"});
  QTest::mouseClick(child(card, "color-copy-c1-HSV"), Qt::LeftButton);
  EXPECT_EQ(copied.last(), "hsv(210, 88%, 100%)");
  // One colour: neither page buttons nor a badge.
  EXPECT_FALSE(child(card, "color-page-c1-上一个颜色")->isVisibleTo(card));
  EXPECT_FALSE(child(card, "color-index-c1")->isVisibleTo(card));
  card->setParams({.id = "c1", .colors = {0xFF1E90FF}, .displayNumber = 4});
  EXPECT_TRUE(child(card, "color-index-c1")->isVisibleTo(card));
}

TEST_F(ColorValueCardTest, PagesClampAndDimAtTheEnds) {
  ColorValueCard* card = make({.id = "p", .colors = {0xFFFFFFFF, 0xFF000000, 0xFF3366CC}, .initialIndex = 7});
  EXPECT_EQ(card->currentIndex(), 2);
  QWidget* next = child(card, "color-page-p-下一个颜色");
  QWidget* previous = child(card, "color-page-p-上一个颜色");
  ASSERT_TRUE(next && previous);
  EXPECT_TRUE(next->isVisibleTo(card));
  QTest::mouseClick(next, Qt::LeftButton);  // inactive on the last page
  QTest::qWait(250);  // longer than a page's slide: nothing may move
  EXPECT_EQ(card->currentIndex(), 2);
  QTest::mouseClick(previous, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return card->currentIndex() == 1; }, 1000));
  card->setParams({.id = "q", .colors = {0xFFFFFFFF, 0xFF000000, 0xFF3366CC}, .initialIndex = 0});
  EXPECT_EQ(card->currentIndex(), 0);
  EXPECT_EQ(child(card, "color-copy-q-HEX")->objectName(), "color-copy-q-HEX");

  QStringList copied;
  card->setParams({.id = "q", .colors = {0xFFFFFFFF, 0xFF000000}, .onCopy = [&](const QString& v) { copied << v; }, .interactive = false});
  QTest::mouseClick(child(card, "color-page-q-下一个颜色"), Qt::LeftButton);
  QTest::mouseClick(child(card, "color-copy-q-HEX"), Qt::LeftButton);
  QTest::qWait(250);  // longer than a page's slide: nothing may move
  EXPECT_EQ(card->currentIndex(), 0);
  EXPECT_TRUE(copied.isEmpty());
}

TEST_F(ColorValueCardTest, DeleteShowsOnlyWhileHovered) {
  int deleted = 0;
  ColorValueCard* card = make({.id = "d", .colors = {0xFF000000}, .onDelete = [&] { ++deleted; }, .interactive = false});
  QWidget* button = child(card, "color-card-delete-button-d");
  ASSERT_TRUE(button);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(deleted, 0);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(card, &enter);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(deleted, 1);
}

// A card fixed in dark colours was a black box in the light palette window: it follows the look.
TEST(ColorValueCardLook, TheCardAndItsTextsFollowTheLook) {
  for (bool dark : {false, true}) {
    testing::TestWindow window({300, 300}, dark);
    auto* card = new ColorValueCard({.id = "l", .colors = {0xFF3366CC}}, window.get());
    card->setGeometry(10, 10, 154, ColorValueCard::kHeight);
    card->show();
    QApplication::processEvents();
    const ToolWindowPalette palette = ToolWindowPalette::of(window.env->theme());
    const QColor fill = testing::pixelAt(card, QPoint(4, ColorValueCard::kHeight - 4));
    EXPECT_TRUE(testing::near(fill, QColor::fromRgba(palette.panel), 3)) << dark;
    EXPECT_EQ(fill.lightnessF() < 0.5, dark) << "a light card in the light look, a dark one in the dark";
    if (dark) EXPECT_EQ(palette.panel, 0xFF25282Eu) << "the dark look keeps the card's own colour";
    // The HEX row's darkest or lightest pixel is its text, in contrast with the card.
    QWidget* hex = child(card, "color-copy-l-HEX");
    const QImage text = card->grab(hex->geometry()).toImage();
    float far = 0;
    for (int x = 0; x < text.width(); ++x)
      for (int y = 0; y < text.height(); ++y) far = std::max(far, std::abs(text.pixelColor(x, y).lightnessF() - fill.lightnessF()));
    EXPECT_GT(far, 0.5) << dark;
  }
}

TEST(ColorValueCardBorder, LightSwatchesGetABlackBorder) {
  EXPECT_EQ(ColorValueCard::swatchBorderColor(0xFFFFFFFF), QColor(0, 0, 0, 97));
  EXPECT_EQ(ColorValueCard::swatchBorderColor(0xFF000000), QColor(255, 255, 255, 97));
}

}  // namespace
}  // namespace app

#include "app/features/settings/capture_selection_style_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/core/capture/capture_selection_color_history_store.h"
#include "app/features/settings/capture_selection_preview.h"
#include "app/features/settings/color_dot.h"
#include "app/features/settings/page_test_support.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/settings_page_select.h"

namespace app {
namespace {

using testing::PageWindow;

TEST(CaptureSelectionPreviewTest, DashesStartEveryTwelvePixelsAndStopAtTheSideEnd) {
  using D = QList<QPair<double, double>>;
  EXPECT_EQ(CaptureSelectionPreviewPainter::dashes(30), (D{{0, 7}, {12, 19}, {24, 30}}));
  EXPECT_EQ(CaptureSelectionPreviewPainter::dashes(12), (D{{0, 7}}));
  EXPECT_EQ(CaptureSelectionPreviewPainter::dashes(0), D{});
}

TEST(CaptureSelectionPreviewTest, ADashedFrameLeavesGapsOnTheTopSide) {
  testing::testApp();
  QImage image(400, 140, QImage::Format_ARGB32);
  CaptureSelectionStyle style = CaptureSelectionStyle().copyWith(
      {.lineStyle = CaptureSelectionLineStyle::dashed, .color = 0xFFFF0000, .strokeWidth = 2.0});
  QPainter painter(&image);
  CaptureSelectionPreviewPainter{style, 0xFF00FF00}.paint(painter, image.size());
  painter.end();
  // The top side starts at x = 0.24 W, y = 0.28 H; dash 0-7 painted, 7-12 a gap.
  const int x0 = int(0.24 * 400), y = int(0.28 * 140);
  EXPECT_GT(qRed(image.pixel(x0 + 5, y)), 200);
  EXPECT_LT(qRed(image.pixel(x0 + 10, y)), 100);
  EXPECT_GT(qRed(image.pixel(x0 + 15, y)), 200);
}

class StyleDialogTest : public ::testing::Test {
 protected:
  void open(CaptureSelectionStyle style = {}) {
    editor = new CaptureSelectionStyleDialog(style, services());
    future = showAppDialog<CaptureSelectionStyle>(window.window.get(), CaptureSelectionStyleDialog::inFrame(editor));
    (void)QTest::qWaitFor([&] { return editor->isVisible(); }, 2000);
    PageWindow::settle();
  }
  CaptureSelectionServices services() {
    return {[this]() -> QCoro::Task<std::optional<QRgb>> { co_return picked; },
            [this]() -> QCoro::Task<QList<QRgb>> { co_return dock; }, &fixture.prefs};
  }
  QList<ColorDot*> dots(QWidget* box) { return box->findChildren<ColorDot*>(); }
  QRgb selection() const { return chromeOf(window.window.get()).selection; }
  void settleUntil(const std::function<bool()>& done) {
    (void)QTest::qWaitFor(done, 3000);
    PageWindow::settle();
  }

  testing::ControllerFixture fixture;
  PageWindow window{new QWidget, {700, 800}};
  CaptureSelectionStyleDialog* editor = nullptr;
  QFuture<std::optional<CaptureSelectionStyle>> future;
  std::optional<QRgb> picked;
  QList<QRgb> dock;
};

TEST_F(StyleDialogTest, TheDefaultColourFollowsTheThemeAndOtherPresetsStopFollowing) {
  open();
  EXPECT_TRUE(editor->editedStyle().followsThemeColor());
  for (ColorDot* dot : dots(editor->presetDots())) EXPECT_EQ(dot->isSelected(), dot->color() == selection());
  editor->choosePreset(selection());
  EXPECT_TRUE(editor->editedStyle().followsThemeColor());
  editor->choosePreset(0xFFEC4899);
  EXPECT_FALSE(editor->editedStyle().followsThemeColor());
  EXPECT_EQ(editor->editedStyle().color, 0xFFEC4899);
}

TEST_F(StyleDialogTest, SelectsShowTheStyleAndEditsChangeTheCopyOnly) {
  open(CaptureSelectionStyle().copyWith({.strokeWidth = 2.5, .transparency = 0.3}));
  EXPECT_EQ(editor->widthSelect()->value(), "3");
  EXPECT_EQ(editor->transparencySelect()->value(), "custom");
  EXPECT_EQ(editor->transparencySelect()->fieldLabel(), "自定义（30%）");
  EXPECT_EQ(CaptureSelectionStyleDialog::transparencyValue(0.25), "25");
  EXPECT_EQ(CaptureSelectionStyleDialog::transparencyValue(0.9004), "90");
  EXPECT_EQ(editor->lineSelect()->value(), "dashed");
  const CaptureSelectionStyle stored = fixture.controller.state().captureSelectionStyle;
  editor->setEditedStyle(editor->editedStyle().copyWith({.lineStyle = CaptureSelectionLineStyle::solid}));
  EXPECT_EQ(editor->lineSelect()->value(), "solid");
  EXPECT_EQ(fixture.controller.state().captureSelectionStyle, stored);
}

TEST_F(StyleDialogTest, TheCustomTransparencyDialogAcceptsZeroToNinety) {
  open();
  struct Entry {
    const char* text;
    std::optional<double> transparency;
  };
  for (const Entry& e : std::vector<Entry>{{"95", std::nullopt}, {"x", std::nullopt}, {"30", 0.3}, {"90", 0.9},
                                           {"0", 0.0}}) {
    editor->selectTransparency();
    PageWindow::settle();
    QPointer<AppModalRoute> route = AppModalRoute::openRoutes(editor).last();
    auto* field = route->findChild<QLineEdit*>("percentage-input-field");
    ASSERT_NE(field, nullptr);
    field->setText(e.text);
    QTest::keyClick(field, Qt::Key_Return);
    PageWindow::settle();
    EXPECT_EQ(route && !route->isClosed(), !e.transparency.has_value()) << e.text;
    if (e.transparency) EXPECT_DOUBLE_EQ(editor->editedStyle().transparency, *e.transparency);
    else route->close();
    PageWindow::settle();
  }
}

TEST_F(StyleDialogTest, PickedColoursGoFirstIntoTheHistoryExceptPresets) {
  open();
  EXPECT_TRUE(dots(editor->customDots()).isEmpty());
  for (QRgb c : {0xFF123456u, 0xFF60A5FAu, 0xFF654321u}) {
    picked = c;
    editor->pickColor();
    PageWindow::settle();
  }
  EXPECT_EQ(editor->customHistory(), (QList<QRgb>{0xFF654321, 0xFF123456}));
  EXPECT_EQ(editor->editedStyle().color, 0xFF654321u);
  settleUntil([&] { return fixture.store.getString("settings.captureSelectionColorHistory").has_value(); });
  const QList<QRgb> stored = common::waitForTask(CaptureSelectionColorHistoryStore::load(fixture.prefs));
  EXPECT_EQ(stored, editor->customHistory());
  QList<ColorDot*> custom = dots(editor->customDots());
  ASSERT_EQ(custom.size(), 2);
  EXPECT_EQ(custom[0]->toolTip(), "#654321");
  EXPECT_TRUE(custom[0]->isSelected());
}

TEST_F(StyleDialogTest, TheDockHistoryShowsEachColourOnceAndATapAdoptsIt) {
  open();
  dock = {0xFFAA0000, 0xFF00AA00, 0xFFAA0000, 0xFF0000AA};
  editor->pickDockHistoryColor();
  PageWindow::settle();
  QPointer<AppModalRoute> route = AppModalRoute::openRoutes(editor).last();
  auto* body = route->findChild<DockHistoryColorDialog*>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->shownColors(), (QList<QRgb>{0xFFAA0000, 0xFF00AA00, 0xFF0000AA}));
  testing::click(body->findChildren<ColorDot*>()[1]);
  settleUntil([&] { return editor->editedStyle().color == 0xFF00AA00; });
  EXPECT_EQ(editor->editedStyle().color, 0xFF00AA00u);
  EXPECT_EQ(editor->customHistory().first(), 0xFF00AA00u);
}

TEST_F(StyleDialogTest, SaveReturnsTheEditedStyleAndTheSettingStoresIt) {
  auto* row = new CaptureSelectionStyleSetting(fixture.controller, services());
  PageWindow page(row, {700, 800});
  testing::click(row->customizeButton());
  PageWindow::settle();
  auto* dialog = page.window->findChild<CaptureSelectionStyleDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->choosePreset(0xFFEF4444);
  QList<AppDialogButton*> buttons = page.window->findChildren<AppDialogButton*>();
  AppDialogButton* save = nullptr;
  for (AppDialogButton* b : buttons)
    if (b->label() == "保存") save = b;
  ASSERT_NE(save, nullptr);
  testing::click(save);
  settleUntil([&] { return fixture.controller.state().captureSelectionStyle.color == 0xFFEF4444; });
  EXPECT_EQ(fixture.controller.state().captureSelectionStyle.color, 0xFFEF4444u);
  EXPECT_FALSE(fixture.controller.state().captureSelectionStyle.followsThemeColor());
}

// The editor in the main window at its narrowest and widest: everything inside the card, the
// dots on several lines, every menu hanging from its field at the field's width.
TEST(StyleDialogLayoutTest, TheBodyFitsTheCardAtEveryWindowWidth) {
  for (int width : {480, 560}) {
    SCOPED_TRACE(width);
    testing::ControllerFixture fixture;
    PageWindow window(new QWidget, {width, 780});
    auto* editor = new CaptureSelectionStyleDialog(CaptureSelectionStyle(), {{}, {}, &fixture.prefs});
    AppDialog* card = CaptureSelectionStyleDialog::inFrame(editor);
    auto future = showAppDialog<CaptureSelectionStyle>(window.window.get(), card);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isVisible(); }, 2000));
    PageWindow::settle();
    EXPECT_EQ(card->width(), width - 48);  // 560 wanted, 24 px from each window edge
    const QRect body = card->rect().adjusted(24, 0, -24, 0);
    auto inBody = [&](QWidget* w) { return body.contains(QRect(w->mapTo(card, QPoint(0, 0)), w->size())); };
    EXPECT_TRUE(inBody(editor->preview()));
    EXPECT_EQ(editor->preview()->mapTo(card, QPoint(editor->preview()->width(), 0)).x(), body.right() + 1);
    QSet<int> lines;
    for (ColorDot* dot : editor->presetDots()->findChildren<ColorDot*>()) {
      EXPECT_TRUE(inBody(dot)) << ColorDot::hexText(dot->color()).toStdString();
      lines.insert(dot->mapTo(card, QPoint(0, 0)).y());
    }
    EXPECT_EQ(editor->presetDots()->findChildren<ColorDot*>().size(), 12);
    EXPECT_GE(lines.size(), 2);
    for (SettingsPageSelect* select : {editor->lineSelect(), editor->widthSelect(), editor->transparencySelect()}) {
      // The select takes the rest of the row: from the label column to the body's right edge.
      const QRect field(select->mapTo(window.window.get(), QPoint(0, 0)), select->size());
      EXPECT_EQ(select->mapTo(card, QPoint(select->width(), 0)).x(), body.right() + 1);
      EXPECT_EQ(select->mapTo(card, QPoint(0, 0)).x(), body.left() + 56 + 12);
      select->openMenu();
      PageWindow::settle();
      auto* menu = window.window->findChild<QWidget*>("settings-page-select-menu");
      ASSERT_NE(menu, nullptr);
      const QRect shown(menu->mapTo(window.window.get(), QPoint(0, 0)), menu->size());
      EXPECT_EQ(shown.left(), field.left());
      EXPECT_EQ(shown.width(), field.width());
      EXPECT_EQ(shown.top(), field.bottom() + 1 + SettingsPageSelect::kMenuGap);
      AppModalRoute::openRoutes(menu).last()->close();
      PageWindow::settle();
      delete menu;
    }
    AppModalRoute::openRoutes(editor).last()->close();
    PageWindow::settle();
  }
}

}  // namespace
}  // namespace app

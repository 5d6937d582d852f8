#include "app/shared/widgets/annotation/annotation_color_module.h"
#include "app/shared/widgets/annotation/annotation_context_bar.h"
#include "app/shared/widgets/annotation/annotation_style_dropdown.h"
#include "app/shared/widgets/annotation/annotation_style_module.h"
#include "app/shared/widgets/annotation/sticky_template_grid.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "app/shared/widgets/annotation/style_preview_controls.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/widget_test_support.h"

namespace app {
namespace {

// A window with the bar in it and a log of what the bar asked of its owner, in order.
struct BarFixture {
  explicit BarFixture(QSize window = {1280, 800}) {
    root = std::make_unique<QWidget>();
    new ViewEnvironment(root.get());
    root->resize(window);
    bar = new AnnotationContextBar(root.get());
    bar->setGeometry(0, 100, window.width(), AnnotationContextBar::kHeight);
    root->show();
  }
  AnnotationContextBarInputs inputs(MarkType type, MarkStyle style) {
    AnnotationContextBarInputs in;
    in.activeTool = type;
    in.style = style;
    in.activeModule = activeModule;
    in.onActiveModuleChanged = [this](std::optional<QString> id) {
      calls.append(QStringLiteral("module:") + id.value_or(QStringLiteral("none")));
      activeModule = id;
    };
    in.onStyleChanged = [this](const MarkStyle& s) {
      calls.append(QStringLiteral("style"));
      lastStyle = s;
    };
    in.onStickyTextSettingsChanged = [this](bool text) { calls.append(text ? "text-settings" : "note-settings"); };
    in.onPickColor = [this] { calls.append("pick"); };
    in.onPickTextColor = [this] { calls.append("pick-text"); };
    in.onPickStickyImage = [this] { calls.append("upload"); };
    in.onStickyTemplateUsed = [this](const StickyTemplateOption& o) { calls.append("used:" + o.id); };
    in.onDeleteCustomColor = [this](QRgb c) { calls.append("delete:" + QString::number(c, 16)); };
    in.onLoadColorHistory = [this] { calls.append("load-history"); };
    return in;
  }
  void show(MarkType type, MarkStyle style, std::function<void(AnnotationContextBarInputs&)> tweak = {}) {
    AnnotationContextBarInputs in = inputs(type, std::move(style));
    if (tweak) tweak(in);
    bar->setInputs(std::move(in));
    QApplication::processEvents();
  }
  QList<AnnotationStyleOption*> rows(const QString& id) const {
    return bar->module(id)->dropdown()->findChildren<AnnotationStyleOption*>(Qt::FindDirectChildrenOnly);
  }
  QString buttonText(const QString& id) const {
    const auto* text = qobject_cast<AnnotationText*>(bar->module(id)->label());
    return text ? text->text() : QString();
  }

  std::unique_ptr<QWidget> root;
  AnnotationContextBar* bar;
  std::optional<QString> activeModule;
  QStringList calls;
  MarkStyle lastStyle;
};

const MarkStyle kBlue = MarkStyle::withColor(0xFF60A5FA);

TEST(AnnotationContextBar, ModuleListsOfEveryKind) {
  using V = AnnotationColorVariant;
  struct Case {
    MarkType type;
    bool textSettings;
    QStringList ids;
    V color;
  };
  const Case cases[] = {
      {MarkType::rect, false, {"width", "line", "fill", "opacity"}, V::mainColor},
      {MarkType::ellipse, false, {"width", "line", "fill", "opacity"}, V::mainColor},
      {MarkType::arrow, false, {"width", "line", "arrow-head", "arrow-direction"}, V::mainColor},
      {MarkType::polyline, false, {"width", "line", "arrow-head", "arrow-direction"}, V::mainColor},
      {MarkType::pen, false, {"width"}, V::mainColor},
      {MarkType::text, false, {"font", "size", "background"}, V::mainColor},
      {MarkType::sticky, false,
       {"sticky-template", "sticky-settings-mode", "sticky-background-mode", "width", "line", "corner-radius",
        "sticky-opacity"},
       V::stickyNote},
      {MarkType::sticky, true, {"sticky-template", "sticky-settings-mode", "font", "sticky-text-size", "sticky-text-opacity"},
       V::stickyText},
      {MarkType::mask, false, {"pattern", "mosaicSize", "intensity"}, V::none},
      {MarkType::blur, false, {"pattern", "blurRadius", "intensity"}, V::none},
  };
  BarFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(enumName(c.type)) + (c.textSettings ? " text" : ""));
    EXPECT_EQ(annotationContextModules(c.type, c.textSettings), (AnnotationContextModules{c.ids, c.color}));
    f.show(c.type, defaultMarkStyle(c.type), [&](AnnotationContextBarInputs& in) { in.stickyTextSettings = c.textSettings; });
    EXPECT_EQ(f.bar->moduleIds(), c.ids);
    EXPECT_EQ(f.bar->colorModule() != nullptr, c.color != V::none);
  }
}

TEST(AnnotationContextBar, TemplateGridSizesFollowTheWindow) {
  struct Case {
    QSizeF window;
    int columns;
    double panel, tile, preview, list;
  };
  const Case cases[] = {{{1280, 800}, 8, 954, 112, 104, 560},
                        {{900, 600}, 6, 718, 112, 104, 480},
                        {{700, 300}, 6, 676, 105, 97, 240}};
  for (const Case& c : cases) {
    const StickyTemplateGridMetrics m = stickyTemplateGridMetrics(c.window);
    EXPECT_EQ(m.columns, c.columns);
    EXPECT_DOUBLE_EQ(m.panelWidth, c.panel);
    EXPECT_DOUBLE_EQ(m.tileWidth, c.tile);
    EXPECT_DOUBLE_EQ(m.previewWidth, c.preview);
    EXPECT_DOUBLE_EQ(m.listHeight, c.list);
    EXPECT_DOUBLE_EQ(m.maxDropdownHeight, c.list + 18);
  }
  // The bar in a 1280-wide window: an 8-column template panel 954 wide, at most 6 recents.
  BarFixture f({1280, 800});
  QList<StickyTemplateOption> recents;
  for (int i = 0; i < 8; ++i) recents.append(stickyTemplatePictures()[i]);
  f.show(MarkType::sticky, defaultMarkStyle(MarkType::sticky),
         [&](AnnotationContextBarInputs& in) { in.stickyTemplateRecents = recents; });
  AnnotationStyleModule* module = f.bar->module("sticky-template");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->dropdown()->width(), 954);
  EXPECT_EQ(module->button()->height(), 46);
  const auto* grid = module->dropdown()->findChild<StickyTemplateGrid*>();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->recentTiles().size(), 6);
  EXPECT_EQ(grid->tiles().size(), 73);  // the upload tile and the 72 pictures
  EXPECT_EQ(grid->tiles().first()->width(), 112);
}

TEST(AnnotationContextBar, DropdownPlacement) {
  // No height wish: always above.
  EXPECT_EQ(annotationDropdownPlacement(std::nullopt, 2, 30, 900), (AnnotationDropdownPlacement{false, -8, std::nullopt}));
  EXPECT_EQ(annotationDropdownPlacement(300, 100, 30, 900), (AnnotationDropdownPlacement{true, 8, 300}));
  EXPECT_EQ(annotationDropdownPlacement(300, 700, 30, 900), (AnnotationDropdownPlacement{false, -8, 300}));
  EXPECT_EQ(annotationDropdownPlacement(400, 200, 30, 300), (AnnotationDropdownPlacement{false, -8, 184}));
  EXPECT_EQ(annotationDropdownPlacement(400, std::nullopt, 30, 300), (AnnotationDropdownPlacement{false, -8, 400}));
}

TEST(AnnotationContextBar, ChoicesGoToTheOwnerStyleFirstThenTheModuleCloses) {
  BarFixture f;
  f.show(MarkType::rect, kBlue);
  // Tapping a closed module opens it; the drop-down floats after the frame, centred in the window.
  QTest::mouseClick(f.bar->module("fill")->button(), Qt::LeftButton);
  EXPECT_EQ(f.calls, QStringList{"module:fill"});
  f.show(MarkType::rect, kBlue);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.bar->module("fill")->floatingDropdown() != nullptr; }));
  QWidget* floating = f.bar->module("fill")->floatingDropdown();
  EXPECT_EQ(floating->geometry().center().x(), 640 - 1);
  EXPECT_EQ(floating->geometry().bottom() + 1, f.bar->module("fill")->button()->mapTo(f.root.get(), QPoint()).y() - 8);
  // Tapping it again closes it.
  f.calls.clear();
  QTest::mouseClick(f.bar->module("fill")->button(), Qt::LeftButton);
  EXPECT_EQ(f.calls, QStringList{"module:none"});
  // A row: the style, then the close.
  f.activeModule = QStringLiteral("fill");
  f.show(MarkType::rect, kBlue);
  f.calls.clear();
  f.rows("fill")[1]->tap();
  EXPECT_EQ(f.calls, (QStringList{"style", "module:none"}));
  EXPECT_EQ(f.lastStyle.fillMode, MarkFillMode::filled);
  f.show(MarkType::rect, f.lastStyle);
  QApplication::processEvents();
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.bar->module("fill")->floatingDropdown() == nullptr; }));
  EXPECT_EQ(f.buttonText("fill"), "实心");
}

TEST(AnnotationContextBar, AnOpenDropdownStaysCentredWhenTheWindowResizesAndGoesWithItsModule) {
  BarFixture f({900, 700});
  f.activeModule = QStringLiteral("width");
  f.show(MarkType::pen, defaultMarkStyle(MarkType::pen));
  AnnotationStyleModule* module = f.bar->module("width");
  ASSERT_TRUE(QTest::qWaitFor([&] { return module->floatingDropdown() != nullptr; }));
  EXPECT_EQ(module->floatingDropdown()->geometry().center().x(), 450 - 1);
  f.root->resize(1200, 700);
  f.bar->setGeometry(0, 300, 1200, AnnotationContextBar::kHeight);
  QApplication::processEvents();
  EXPECT_EQ(module->floatingDropdown()->geometry().center().x(), 600 - 1);
  EXPECT_EQ(module->floatingDropdown()->geometry().bottom() + 1, module->button()->mapTo(f.root.get(), QPoint()).y() - 8);
  // Its shadow lies under it, around it, and lets the pointer through.
  auto* shadow = f.root->findChild<QWidget*>(QStringLiteral("width-dropdown-shadow"));
  ASSERT_TRUE(shadow);
  const QRect panel = module->floatingDropdown()->geometry();
  EXPECT_TRUE(shadow->geometry().contains(panel.adjusted(-12, -12, 12, 24)));
  EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
  const QObjectList stack = f.root->children();
  EXPECT_LT(stack.indexOf(shadow), stack.indexOf(module->floatingDropdown())) << "painted first";
  const QImage shot = f.root->grab().toImage();
  const QColor under = shot.pixelColor(panel.center().x(), panel.bottom() + 6);
  EXPECT_LT(under.lightness(), f.root->palette().window().color().lightness()) << "darkened under the panel";
  // A kind without the module takes its drop-down at once.
  QPointer<QWidget> floating = module->floatingDropdown();
  f.show(MarkType::text, defaultMarkStyle(MarkType::text));
  EXPECT_FALSE(f.bar->module("width"));
  QApplication::processEvents();
  EXPECT_TRUE(floating.isNull() || !floating->isVisible());
  EXPECT_FALSE(f.root->findChild<QWidget*>(QStringLiteral("width-dropdown-shadow"))) << "the shadow goes with it";
}

TEST(AnnotationContextBar, RowsMarkOnlyExactValues) {
  BarFixture f;
  f.show(MarkType::text, defaultMarkStyle(MarkType::text).copyWith({.fontSize = 18}));
  EXPECT_EQ(f.buttonText("size"), "18px");
  for (AnnotationStyleOption* row : f.rows("size")) EXPECT_FALSE(row->isSelected());
  f.show(MarkType::text, defaultMarkStyle(MarkType::text).copyWith({.fontSize = 20}));
  EXPECT_TRUE(f.rows("size")[2]->isSelected());
  // Arrows offer three directions, polylines four with none last.
  f.show(MarkType::arrow, defaultMarkStyle(MarkType::arrow));
  EXPECT_EQ(f.rows("arrow-direction").size(), 3);
  f.show(MarkType::polyline, defaultMarkStyle(MarkType::polyline));
  ASSERT_EQ(f.rows("arrow-direction").size(), 4);
  f.rows("arrow-direction")[3]->tap();
  EXPECT_EQ(f.lastStyle.arrowDirection, ArrowDirection::none);
}

TEST(AnnotationContextBar, StickyBorderAndBackgroundRules) {
  BarFixture f;
  const MarkStyle note = defaultMarkStyle(MarkType::sticky).copyWith(
      {.stickyBackgroundMode = StickyBackgroundMode::image, .stickyImageBorderEnabled = false});
  f.show(MarkType::sticky, note);
  EXPECT_EQ(f.buttonText("width"), "无边框");
  QList<AnnotationStyleOption*> widths = f.rows("width");
  ASSERT_EQ(widths.size(), 5);
  EXPECT_TRUE(widths[0]->isSelected());
  for (int i = 1; i < 5; ++i) EXPECT_FALSE(widths[i]->isSelected());
  widths[2]->tap();  // 2 px
  EXPECT_EQ(f.lastStyle.strokeWidth, 2);
  EXPECT_TRUE(f.lastStyle.stickyImageBorderEnabled);
  // An image background without border leaves the note colour nothing to colour.
  AnnotationColorModule* colours = f.bar->colorModule();
  ASSERT_NE(colours, nullptr);
  for (AnnotationColorDot* dot : colours->defaultDots()) {
    EXPECT_FALSE(dot->isEnabledDot());
    EXPECT_FALSE(dot->isSelected());
  }
  f.show(MarkType::sticky, f.lastStyle);
  EXPECT_TRUE(f.bar->colorModule()->defaultDots()[0]->isEnabledDot());

  // tint -> image clears the tint; -> tint without one takes the main colour.
  const MarkStyle tinted = note.copyWith({.color = 0xFF123456, .stickyBackgroundMode = StickyBackgroundMode::tint,
                                          .stickyTintColor = 0xFF654321});
  f.show(MarkType::sticky, tinted);
  f.rows("sticky-background-mode")[0]->tap();
  EXPECT_EQ(f.lastStyle.stickyBackgroundMode, StickyBackgroundMode::image);
  EXPECT_FALSE(f.lastStyle.stickyTintColor);
  f.show(MarkType::sticky, note.copyWith({.color = 0xFF123456}));
  f.rows("sticky-background-mode")[1]->tap();
  EXPECT_EQ(f.lastStyle.stickyTintColor, 0xFF123456u);
  // A dot in tint mode sets the tint too; in text settings it sets the text colour alone.
  f.show(MarkType::sticky, tinted.copyWith({.stickyImageBorderEnabled = true}));
  f.bar->colorModule()->defaultDots()[2]->tap();
  EXPECT_EQ(f.lastStyle.color, 0xFFFF806Du);
  EXPECT_EQ(f.lastStyle.stickyTintColor, 0xFFFF806Du);
  f.show(MarkType::sticky, tinted, [](AnnotationContextBarInputs& in) { in.stickyTextSettings = true; });
  f.bar->colorModule()->defaultDots()[3]->tap();
  EXPECT_EQ(f.lastStyle.textColor, 0xFFF59E0Bu);
  EXPECT_EQ(f.lastStyle.color, 0xFF123456u);
  // The settings mode switch changes no style.
  f.calls.clear();
  f.rows("sticky-settings-mode")[0]->tap();
  EXPECT_EQ(f.calls, (QStringList{"note-settings", "module:none"}));
}

TEST(AnnotationContextBar, TemplateTilesApplyAndTheUploadTileOnlyAsks) {
  BarFixture f;
  const StickyTemplateOption user{"custom-1", "自定义图片", std::nullopt, "/tmp/user.png"};
  f.show(MarkType::sticky, defaultMarkStyle(MarkType::sticky),
         [&](AnnotationContextBarInputs& in) { in.stickyTemplateRecents = {user}; });
  auto* grid = f.bar->module("sticky-template")->dropdown()->findChild<StickyTemplateGrid*>();
  static_cast<AnnotationStyleOption*>(grid->recentTiles()[0])->tap();
  EXPECT_EQ(f.calls, (QStringList{"style", "module:none", "used:custom-1"}));
  EXPECT_EQ(f.lastStyle.stickyAssetId, "custom-1");
  EXPECT_EQ(f.lastStyle.stickyImagePath, "/tmp/user.png");
  f.show(MarkType::sticky, f.lastStyle, [&](AnnotationContextBarInputs& in) { in.stickyTemplateRecents = {user}; });
  grid = f.bar->module("sticky-template")->dropdown()->findChild<StickyTemplateGrid*>();
  EXPECT_FALSE(static_cast<AnnotationStyleOption*>(grid->tiles()[0])->isSelected());
  EXPECT_TRUE(static_cast<AnnotationStyleOption*>(grid->recentTiles()[0])->isSelected());
  f.calls.clear();
  static_cast<AnnotationStyleOption*>(grid->tiles()[0])->tap();
  EXPECT_EQ(f.calls, QStringList{"upload"});
}

// In a tool window the bar, its card and its drop-downs follow the look, also after a live switch;
// over a capture (no tool-window opacity) they stay dark like the capture dock.
TEST(AnnotationContextBar, FollowsTheLookInAToolWindowAndStaysDarkOverACapture) {
  struct Case {
    const char* name;
    bool dark;
    bool toolWindow;
    bool lightChrome;
  };
  const Case cases[] = {{"tool window, light", false, true, true},
                        {"tool window, dark", true, true, false},
                        {"capture overlay, light", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestWindow window({900, 300}, c.dark);
    if (c.toolWindow) window.env->setToolWindowOpacity(1.0);
    auto* bar = new AnnotationContextBar;
    auto* card = new AnnotationParameterCard(bar, c.toolWindow ? std::optional(1.0) : std::nullopt, window.get());
    card->setGeometry(0, 40, 900, card->height());
    card->show();
    std::optional<QString> open = QStringLiteral("width");
    AnnotationContextBarInputs in;
    in.activeTool = MarkType::rect;
    in.style = kBlue;
    in.activeModule = open;
    bar->setInputs(in);
    QApplication::processEvents();
    const QColor backdrop = testing::pixelAt(bar, QPoint(2, bar->height() / 2));
    EXPECT_EQ(backdrop.lightnessF() > 0.7, c.lightChrome) << backdrop.name().toStdString();
    EXPECT_EQ(card->background().lightnessF() > 0.7, c.lightChrome);
    const QColor row = QColor::fromRgba(bar->module("width")->dropdown()->findChildren<AnnotationStyleOption*>().first()->textColor());
    EXPECT_EQ(row.lightnessF() < 0.5, c.lightChrome) << "the rows' text stands out from the panel";
    if (!c.lightChrome) continue;

    window.setDark(true);
    QApplication::processEvents();
    EXPECT_LT(testing::pixelAt(bar, QPoint(2, bar->height() / 2)).lightnessF(), 0.3) << "a live switch to dark";
    in.activeModule.reset();
    bar->setInputs(in);
    window.setDark(false);
    QApplication::processEvents();
    const auto* width = dynamic_cast<StrokePreview*>(bar->module("width")->label());
    ASSERT_NE(width, nullptr);
    EXPECT_LT(QColor::fromRgba(width->painter().color).lightnessF(), 0.5) << "the previews are built again in the new look";
  }
}

TEST(AnnotationColorModule, DotsCustomColoursAndHistory) {
  BarFixture f;
  f.show(MarkType::rect, kBlue, [](AnnotationContextBarInputs& in) {
    in.customColors = {0xFF60A5FA, 0xFF123456, 0xFF123456};
  });
  AnnotationColorModule* m = f.bar->colorModule();
  ASSERT_EQ(m->defaultDots().size(), 12);
  ASSERT_EQ(m->customDots().size(), 1);
  EXPECT_EQ(m->customDots()[0]->color(), 0xFF123456u);
  EXPECT_TRUE(m->hasCustomDivider());
  EXPECT_TRUE(m->defaultDots()[0]->isSelected());
  // Long press removes a custom colour, never a default one.
  f.calls.clear();
  m->defaultDots()[1]->longPress();
  EXPECT_TRUE(f.calls.isEmpty());
  QTest::mousePress(m->customDots()[0], Qt::LeftButton);
  QTest::qWait(AnnotationColorDot::kLongPressMs + 100);  // the long press itself
  QTest::mouseRelease(m->customDots()[0], Qt::LeftButton);
  EXPECT_EQ(f.calls, QStringList{"delete:ff123456"});

  QList<QRgb> many;
  for (int i = 0; i < 25; ++i) many.append(0xFF000100u + i);
  f.show(MarkType::rect, MarkStyle::withColor(0x8060A5FA), [&](AnnotationContextBarInputs& in) { in.customColors = many; });
  m = f.bar->colorModule();
  EXPECT_EQ(m->customDots().size(), 20);
  for (AnnotationColorDot* dot : m->defaultDots()) EXPECT_FALSE(dot->isSelected()) << "alpha counts";
  f.show(MarkType::rect, kBlue, [](AnnotationContextBarInputs& in) { in.customColors = {0xFFFFFFFF}; });
  EXPECT_FALSE(f.bar->colorModule()->hasCustomDivider());

  // The history button opens its module and asks for the list; a sample applies and closes.
  f.calls.clear();
  QTest::mouseClick(f.bar->colorModule()->historyModule()->button(), Qt::LeftButton);
  EXPECT_EQ(f.calls, (QStringList{"module:color-history", "load-history"}));
  EXPECT_EQ(annotationColorHistoryWidth(0), 112);
  EXPECT_EQ(annotationColorHistoryWidth(1), 40);
  EXPECT_EQ(annotationColorHistoryWidth(3), 112);
  EXPECT_EQ(annotationColorHistoryWidth(5), 184);
  EXPECT_EQ(annotationColorHistoryWidth(9), 220);
}

TEST(AnnotationColorModule, DotLooks) {
  EXPECT_EQ(annotationColorDotLook(0xFFFFFFFF, false, true), (AnnotationColorDotLook{0xFFFFFFFF, 0xFF9CA3AF, 1, false}));
  EXPECT_EQ(annotationColorDotLook(0xFFFFFFFF, true, true), (AnnotationColorDotLook{0xFFFFFFFF, 0xFF9CA3AF, 2, true}));
  EXPECT_EQ(annotationColorDotLook(0xFF111827, false, true), (AnnotationColorDotLook{0xFF111827, 0x66FFFFFF, 1, false}));
  EXPECT_EQ(annotationColorDotLook(0xFF111827, true, true), (AnnotationColorDotLook{0xFF111827, 0xFFFFFFFF, 2, true}));
  EXPECT_EQ(annotationColorDotLook(0xFFEC4899, false, true).ringWidth, 0);
  // Disabled: a grey from the luminance, kept within 80..170.
  EXPECT_EQ(annotationColorDotLook(0xFF111827, false, false).fill, qRgb(80, 80, 80));
  EXPECT_EQ(annotationColorDotLook(0xFFFFFFFF, false, false).fill, qRgb(170, 170, 170));
}

}  // namespace
}  // namespace app
